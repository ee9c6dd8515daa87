// PixelBuffer: an image of 32-bit pixels in the layout every part of the
// toolkit shares, the frame's off-screen buffer as much as a decoded bitmap;
// and the one compositing routine that draws one such image over another.
//
// Layout: rows from the top down, `stride()` bytes apart (4 × width, no
// padding); each pixel four bytes blue, green, red, alpha, with the colours
// premultiplied by alpha (so no colour byte exceeds its alpha in an image
// that follows the convention). A new buffer is all zero: fully transparent.
//
// Compositing is "source over destination" of premultiplied pixels:
//     out = source + destination × (255 − source alpha) / 255   (rounded)
// for each of the four bytes. A fully transparent source pixel leaves the
// destination exactly as it was; an opaque one replaces it.
//
// Owns its pixel store: movable, not copyable. Any thread, one at a time.
#pragma once

#include "toolkit/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VSTGUI {

class PixelBuffer {
public:
    PixelBuffer() = default;
    // A transparent image; a negative size counts as 0.
    PixelBuffer(int width, int height);

    PixelBuffer(PixelBuffer&&) noexcept = default;
    PixelBuffer& operator=(PixelBuffer&&) noexcept = default;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }
    CRect bounds() const { return CRect(0, 0, width_, height_); }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    // The first byte (blue) of pixel (x, y); the caller keeps x, y inside.
    uint8_t* pixel(int x, int y) { return bytes_.data() + offsetOf(x, y); }
    const uint8_t* pixel(int x, int y) const { return bytes_.data() + offsetOf(x, y); }

private:
    std::size_t offsetOf(int x, int y) const {
        return static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) * 4;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bytes_;
};

// Puts one premultiplied pixel (blue, green, red, alpha) over the four bytes
// at `destination`.
inline void compositePixel(uint8_t* destination, uint8_t blue, uint8_t green, uint8_t red,
                           uint8_t alpha) {
    const unsigned keep = 255u - alpha;
    const uint8_t source[4] = {blue, green, red, alpha};
    for (int i = 0; i < 4; ++i) {
        const unsigned sum = source[i] + (destination[i] * keep + 127u) / 255u;
        destination[i] = static_cast<uint8_t>(sum < 255u ? sum : 255u);
    }
}

// Draws the part of `source` that starts at `sourceOffset` and has the size of
// `destinationRect` into that rectangle of `destination`, source over
// destination. Only pixels inside `clip`, inside the destination and taken
// from inside the source are touched; everything else is left alone.
void compositeOver(PixelBuffer& destination, const CRect& clip, const CRect& destinationRect,
                   const PixelBuffer& source, CPoint sourceOffset);

// Composites one colour (straight alpha, premultiplied here) over `rect`
// within `clip`.
void fillRect(PixelBuffer& destination, const CRect& clip, const CRect& rect, CColor color);

} // namespace VSTGUI
