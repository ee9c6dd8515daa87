/*
 * Builds buffers and draws into them. Both routines first cut the requested rectangle down by the
 * clip and the destination's bounds, and compositeOver also by the source placed in destination
 * coordinates. Their loops therefore address only pixels that exist and check no bounds per pixel.
 */
#include "toolkit/pixelbuffer.h"

namespace VSTGUI {

// Both sizes become 0 unless both are positive; bytes_ is declared after width_ and height_, so it
// is sized from these already-set values.
PixelBuffer::PixelBuffer(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0)
    , height_(width > 0 && height > 0 ? height : 0)
    , bytes_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {
}

void compositeOver(PixelBuffer& destination, const CRect& clip, const CRect& destinationRect,
                   const PixelBuffer& source, CPoint sourceOffset) {
    // Where the whole source would land when its point sourceOffset sits at the
    // rectangle's top-left corner.
    const int dx = destinationRect.left - sourceOffset.x;
    // With the rectangle at (10, 10) and sourceOffset (5, 0), dx = 5 and dy = 10, so destination
    // pixel (10, 10) reads source pixel (5, 0).
    const int dy = destinationRect.top - sourceOffset.y;
    const CRect area = destinationRect.intersection(clip)
                           .intersection(destination.bounds())
                           .intersection(source.bounds().offset(dx, dy));
    if (area.isEmpty())
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* out = destination.pixel(area.left, y);
        const uint8_t* in = source.pixel(area.left - dx, y - dy);
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            const uint8_t alpha = in[i + 3];
            if (alpha == 255) {
                out[i] = in[i];
                out[i + 1] = in[i + 1];
                out[i + 2] = in[i + 2];
                out[i + 3] = 255;
            } else if ((in[i] | in[i + 1] | in[i + 2] | alpha) != 0) {
                compositePixel(out + i, in[i], in[i + 1], in[i + 2], alpha);
            }
        }
    }
}

void fillRect(PixelBuffer& destination, const CRect& clip, const CRect& rect, CColor color) {
    const CRect area = rect.intersection(clip).intersection(destination.bounds());
    if (area.isEmpty() || color.alpha == 0)
        return;
    const auto premultiply = [&](uint8_t channel) {
        // Red 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
        return static_cast<uint8_t>((channel * color.alpha + 127u) / 255u);
    };
    const uint8_t blue = premultiply(color.blue);
    const uint8_t green = premultiply(color.green);
    const uint8_t red = premultiply(color.red);
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* out = destination.pixel(area.left, y);
        for (int x = 0; x < area.width(); ++x, out += 4)
            compositePixel(out, blue, green, red, color.alpha);
    }
}

} // namespace VSTGUI
