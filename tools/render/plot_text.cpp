#include "tools/render/plot_text.h"

#include "tools/render/pixel_font.h"

namespace render {

namespace {
constexpr int kScale = 2;
}

int textWidth(const std::string& text) {
    return static_cast<int>(text.size()) * (kGlyphWidth + 1) * kScale - kScale;
}

int textHeight() {
    return kGlyphHeight * kScale;
}

void drawText(PixelSink& sink, int x, int y, const std::string& text, Color color) {
    for (char c : text) {
        if (const uint8_t* rows = glyphRows(c))
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int column = 0; column < kGlyphWidth; ++column)
                    if (rows[row] & (0x10 >> column))
                        sink.fill(x + column * kScale, y + row * kScale, kScale, kScale, color);
        x += (kGlyphWidth + 1) * kScale;
    }
}

} // namespace render
