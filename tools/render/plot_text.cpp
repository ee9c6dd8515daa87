#include "tools/render/plot_text.h"

#include "toolkit/pixelbuffer.h"
#include "toolkit/text.h"

namespace render {

PlotText::PlotText(int pixelSize)
    : font_(VSTGUI::Font::open("Arial", pixelSize))
    , pixelSize_(pixelSize) {
}

PlotText::~PlotText() = default;

int PlotText::width(const std::string& text) const {
    // Without a face, about the average advance of a proportional face.
    return font_ ? font_->measure(text) : static_cast<int>(text.size()) * pixelSize_ * 11 / 20;
}

int PlotText::height() const {
    return font_ ? font_->ascent() + font_->descent() : pixelSize_ * 6 / 5;
}

void PlotText::draw(PixelSink& sink, int x, int y, const std::string& text, Color color) const {
    if (!font_ || text.empty())
        return;
    // The glyphs' coverage, drawn opaque white into a transparent image of the
    // line, becomes the alpha with which the colour covers each plot pixel.
    VSTGUI::PixelBuffer line(width(text) + 2, height());
    font_->draw(line, line.bounds(), text, 0, font_->ascent(), VSTGUI::kWhiteCColor);
    for (int j = 0; j < line.height(); ++j)
        for (int i = 0; i < line.width(); ++i)
            if (const uint8_t coverage = line.pixel(i, j)[3]; coverage != 0)
                sink.blend(x + i, y + j, color, coverage);
}

} // namespace render
