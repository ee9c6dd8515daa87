// The plot's text: the one place that turns a string into pixels, so that
// another text renderer can replace the pixel font without touching the plot.
// The pixel font knows upper-case letters, digits and a few signs.
#pragma once

#include <cstdint>
#include <string>

namespace render {

struct Color {
    uint8_t r, g, b;
};

// Sets one pixel (out-of-range pixels are ignored by the callee).
class PixelSink {
public:
    virtual void fill(int x, int y, int width, int height, Color color) = 0;

protected:
    ~PixelSink() = default;
};

// Width and height in pixels of `text` as drawText draws it.
int textWidth(const std::string& text);
int textHeight();
// Draws `text` with its top-left corner at (x, y).
void drawText(PixelSink& sink, int x, int y, const std::string& text, Color color);

} // namespace render
