// Drawing helpers of the image generator: an owned cairo image surface, a
// drawing context on it, colours, text in the generator's typeface, and a
// seeded random sequence for textures.
//
// Everything here is deterministic: the same program on the same machine draws
// the same pixels (the font options are set explicitly, so a user's font
// configuration cannot change hinting or anti-aliasing, and the random
// sequence has a fixed seed per use).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace generator {

inline constexpr double kPi = 3.14159265358979323846;

// An image of ARGB32 pixels (premultiplied alpha, cairo's layout), cleared to
// fully transparent. Owns its surface.
class Image {
public:
    Image(int width, int height);
    ~Image();
    Image(Image&& other) noexcept;
    Image& operator=(Image&&) = delete;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_surface_t* surface() const { return surface_; }

    // Direct pixel access: call beginPixels() before reading or writing pixels
    // and endPixels() before drawing with cairo again.
    void beginPixels();
    void endPixels();
    uint32_t* row(int y);
    const uint32_t* row(int y) const;

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
};

// An image as it is stored: straight (not premultiplied) red, green, blue,
// alpha bytes, row after row. A pixel with alpha 0 is stored as all zero.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes; // width * height * 4

    // From a drawn image, undoing the premultiplication.
    static RgbaImage from(const Image& image);
    // From a drawn image's alpha alone, in one colour: exact colour values even
    // where the alpha is partial (soft edges), which premultiplied pixels lose.
    static RgbaImage fromCoverage(const Image& image, uint8_t r, uint8_t g, uint8_t b);
    // Back to a premultiplied image, for composing.
    Image toImage() const;
};

// A cairo context on an image, with the generator's font options. Owns it.
class Canvas {
public:
    explicit Canvas(Image& image);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* get() const { return cr_; }
    operator cairo_t*() const { return cr_; }

private:
    cairo_t* cr_;
};

struct Colour {
    double r, g, b, a = 1.0;

    // Grey levels and channels given as 0..255.
    static Colour grey(double level, double alpha = 1.0);
    static Colour rgb(double r, double g, double b, double alpha = 1.0);
    Colour withAlpha(double alpha) const { return {r, g, b, alpha}; }
};

void setColour(cairo_t* cr, const Colour& colour);
void addStop(cairo_pattern_t* pattern, double offset, const Colour& colour);

// The typeface of every text: Liberation Sans, the face that "Arial" resolves
// to on Linux and the one the editor's run-time texts are drawn in.
inline constexpr const char* kFontFamily = "Liberation Sans";

// Throws std::runtime_error unless fontconfig resolves kFontFamily to itself
// (rather than quietly substituting another face).
void requireFont();

enum class Weight { normal, bold };
enum class Align { left, centre, right };

struct TextStyle {
    double size; // pixels
    Weight weight = Weight::normal;
    double tracking = 0.0; // extra pixels after each character
    Colour colour = Colour::grey(255);
};

// Draws `text` with its baseline at y, placed at x by `align`; returns its width.
double drawText(cairo_t* cr, const std::string& text, double x, double y, const TextStyle& style,
                Align align = Align::left);
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style);

// A fixed sequence of pseudo-random numbers (xorshift32): the same seed gives
// the same sequence on every machine.
class RandomSequence {
public:
    explicit RandomSequence(uint32_t seed)
        : state_(seed != 0 ? seed : 1u) {}
    // Uniform in [-1, 1].
    double next();

private:
    uint32_t state_;
};

// A rounded rectangle path.
void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius);

} // namespace generator
