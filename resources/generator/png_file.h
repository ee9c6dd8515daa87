// Writes an image as the project's PNG files are stored: 8 bits per channel,
// colour type RGBA (straight, not premultiplied alpha), not interlaced, and no
// ancillary chunk at all (no time, text, gamma or colour-space chunk), so the
// same pixels always give the same bytes.
#pragma once

#include "resources/generator/canvas.h"

#include <string>

namespace generator {

// Writes into a temporary file beside `path` and renames it into place, so a
// failed run leaves the previous file as it was. Throws std::runtime_error.
void writePng(const RgbaImage& image, const std::string& path);

} // namespace generator
