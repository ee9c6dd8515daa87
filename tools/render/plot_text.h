// The plot's text: anti-aliased, drawn with FreeType through the toolkit's Font
// from the face fontconfig finds for "Arial" (a metric-compatible face such as
// Liberation Sans), the text path the plug-in's editor uses too.
//
// One PlotText per plot: a Font serves one thread at a time, and a batch draws
// its plots on several threads. Without any font installed, widths are
// estimated and nothing is drawn, so the plot still comes out, without words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace VSTGUI {
class Font;
}

namespace render {

struct Color {
    uint8_t r, g, b;
};

// What text is drawn onto: one pixel covered by `coverage` / 255 of `color`.
// Out-of-range pixels are ignored by the callee.
class PixelSink {
public:
    virtual void blend(int x, int y, Color color, uint8_t coverage) = 0;

protected:
    ~PixelSink() = default;
};

class PlotText {
public:
    explicit PlotText(int pixelSize);
    ~PlotText();
    PlotText(const PlotText&) = delete;
    PlotText& operator=(const PlotText&) = delete;

    bool hasFont() const { return font_ != nullptr; }
    // Width and height in pixels of a line of `text` as draw() draws it.
    int width(const std::string& text) const;
    int height() const;
    // Draws `text` (UTF-8) with its line's top-left corner at (x, y).
    void draw(PixelSink& sink, int x, int y, const std::string& text, Color color) const;

private:
    std::unique_ptr<VSTGUI::Font> font_;
    int pixelSize_;
};

} // namespace render
