// What every implementation of Font shares: reading UTF-8, compositing glyph
// coverage, and centring a line in a rectangle.
#include "toolkit/text.h"

namespace VSTGUI {

char32_t Font::nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length > 1 && i + static_cast<std::size_t>(length) <= text.size()) {
        char32_t code = lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length && valid; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        if (valid) {
            i += static_cast<std::size_t>(length);
            return code;
        }
    }
    ++i;
    return lead; // ASCII, or a stray byte read as Latin-1
}

void Font::blendCoverage(uint8_t* pixel, unsigned coverage, CColor color) {
    const unsigned alpha = (coverage * color.alpha + 127u) / 255u;
    if (alpha == 0)
        return;
    const auto scale = [&](uint8_t channel) {
        return static_cast<uint8_t>((channel * alpha + 127u) / 255u);
    };
    compositePixel(pixel, scale(color.blue), scale(color.green), scale(color.red),
                   static_cast<uint8_t>(alpha));
}

void Font::drawCentred(PixelBuffer& image, const CRect& clip, const CRect& rect,
                       std::string_view text, CColor color) const noexcept {
    const int x = rect.left + (rect.width() - measure(text)) / 2;
    const int baselineY = rect.top + (rect.height() - (ascent_ + descent_)) / 2 + ascent_;
    draw(image, clip.intersection(rect), text, x, baselineY, color);
}

} // namespace VSTGUI
