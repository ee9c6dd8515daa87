// Decoding of a plain bitmap (a Windows bitmap resource: a packed
// device-independent bitmap, that is the info header, the colour table and the
// rows, without the file header) into the toolkit's pixel layout.
//
// Such a bitmap has no alpha: every pixel comes out opaque (alpha 255), its
// colours as stored. Taken: uncompressed (BI_RGB) images of 1, 4 or 8 bits per
// pixel with a colour table, and of 24 or 32 bits (the fourth byte, unused in
// such images, is ignored); rows from the bottom up (positive height) or from
// the top down (negative height); an info header of 40 bytes or a later,
// longer one. Anything else, an image larger than kMaxDibPixels, or data
// shorter than the header says gives an empty buffer. Nothing is reported.
//
// Any thread; no state is kept between calls.
#pragma once

#include "toolkit/pixelbuffer.h"

#include <cstddef>

namespace VSTGUI {

// The largest image decoded, in pixels (256 MB of pixel store).
inline constexpr std::size_t kMaxDibPixels = std::size_t{1} << 26;

PixelBuffer decodeDib(const unsigned char* data, std::size_t size) noexcept;

} // namespace VSTGUI
