// Font: text rasterised with FreeType from the face that fontconfig finds for
// a family name; a unit of its own, so that anything drawing into a
// PixelBuffer can write text with it (the views do, through CDrawContext).
//
// Conventions: sizes are pixels. The pixel size is the em height (the
// "character height"; a line is taller by the face's leading). Text is UTF-8
// on one line; a byte that starts no valid sequence is taken as Latin-1.
// Glyphs are anti-aliased (8-bit coverage) and composited over the image:
// coverage × colour alpha becomes the alpha of a premultiplied source pixel.
// The colour is written in the image's byte order blue, green, red; a caller
// whose image is red, green, blue swaps red and blue in the colour.
//
// Lifetime: a Font owns its FreeType library instance and face; fontconfig is
// used only while opening (with a configuration of its own, destroyed before
// open returns), so nothing process-wide is set up, kept or torn down. Not
// copyable. A Font is used by one thread at a time; separate Fonts may be used
// on separate threads.
#pragma once

#include "toolkit/geometry.h"
#include "toolkit/pixelbuffer.h"

#include <memory>
#include <string_view>

namespace VSTGUI {

class Font {
public:
    // The regular (upright, normal weight) face that fontconfig matches best
    // for `family` ("Arial" resolves to a metric-compatible face such as
    // Liberation Sans), at `pixelSize`. Null when no face can be opened.
    static std::unique_ptr<Font> open(const char* family, int pixelSize) noexcept;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Pixels above and below the baseline that a line of this face takes.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }

    // The advance width of `text` in pixels.
    int measure(std::string_view text) const noexcept;

    // Draws `text` starting at x with its baseline at baselineY, only within
    // `clip` (and the image).
    void draw(PixelBuffer& image, const CRect& clip, std::string_view text, int x, int baselineY,
              CColor color) const noexcept;

    // Draws `text` centred horizontally and vertically (by its advance width
    // and its line's ascent plus descent) in `rect`, within `clip`.
    void drawCentred(PixelBuffer& image, const CRect& clip, const CRect& rect,
                     std::string_view text, CColor color) const noexcept;

private:
    struct FreeTypeState;
    explicit Font(std::unique_ptr<FreeTypeState> state);

    std::unique_ptr<FreeTypeState> state_;
    int ascent_ = 0;
    int descent_ = 0;
};

} // namespace VSTGUI
