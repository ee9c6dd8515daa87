// Decoding of PNG bytes into the toolkit's pixel layout, with libpng.
//
// Every PNG format becomes 8-bit blue, green, red, alpha: palettes and grey
// levels are expanded, 16-bit channels cut to their high byte, a tRNS chunk
// becomes alpha and an image without alpha gets 255. Rows are decoded from the
// top down; then every pixel is premultiplied: each colour byte becomes
// colour × alpha / 256 rounded down, so opaque white is stored 254, 254, 254,
// 255, and a pixel of alpha 0 becomes all zero.
//
// Failures: bytes that do not start a readable PNG (or an image larger than
// kMaxPngPixels) give an empty buffer. An error after the header stops the
// decoding: the buffer keeps the image's size and the rows decoded so far,
// and the rows not reached stay transparent. Nothing is reported, nothing is
// printed, nothing is thrown.
//
// Any thread; no state is kept between calls.
#pragma once

#include "toolkit/pixelbuffer.h"

#include <cstddef>

namespace VSTGUI {

// The largest image decoded, in pixels (256 MB of pixel store).
inline constexpr std::size_t kMaxPngPixels = std::size_t{1} << 26;

PixelBuffer decodePng(const unsigned char* data, std::size_t size) noexcept;

} // namespace VSTGUI
