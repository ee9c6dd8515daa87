/*
 * Holds the generator's drawing primitives: Image owns a cairo ARGB32 surface, and RgbaImage
 * converts its premultiplied pixels to and from straight RGBA bytes. Raw pixel access through
 * row() must sit between beginPixels(), which flushes cairo's pending drawing, and endPixels(),
 * which tells cairo the memory changed. Canvas wraps a cairo context whose font options are fixed,
 * so text rendering does not follow the user's settings. The text helpers select Liberation Sans
 * per call inside save/restore and space characters one by one when tracking is non-zero. A seeded
 * xorshift sequence and a rounded-rectangle path complete the set.
 */
#include "resources/generator/canvas.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace generator {

Image::Image(int width, int height)
    : width_(width)
    , height_(height)
    , surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    // A throwing constructor never runs the destructor, so the failed surface is released here
    // before throwing.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        throw std::runtime_error("cannot create an image of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels");
    }
}

Image::~Image() {
    // A moved-from Image holds a null surface, so only the image that still owns it destroys it.
    if (surface_ != nullptr)
        cairo_surface_destroy(surface_);
}

Image::Image(Image&& other) noexcept
    : width_(other.width_)
    , height_(other.height_)
    , surface_(std::exchange(other.surface_, nullptr)) {
}

void Image::beginPixels() {
    cairo_surface_flush(surface_);
}

void Image::endPixels() {
    cairo_surface_mark_dirty(surface_);
}

uint32_t* Image::row(int y) {
    unsigned char* data = cairo_image_surface_get_data(surface_);
    // Rows are addressed by cairo's stride in bytes, which may be wider than width * 4, never by
    // width alone.
    return reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(surface_));
}

const uint32_t* Image::row(int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface_));
}

namespace {

// Straight RGBA of one premultiplied ARGB32 pixel.
void straighten(uint32_t pixel, uint8_t* out) {
    const unsigned a = pixel >> 24;
    // Fully transparent pixels become all-zero bytes, and this also avoids dividing by zero below.
    if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const unsigned channels[3] = {(pixel >> 16) & 0xffu, (pixel >> 8) & 0xffu, pixel & 0xffu};
    for (int c = 0; c < 3; ++c) {
        // Dividing by alpha with rounding undoes the premultiplication: channel 64 at alpha 128
        // gives (16320 + 64) / 128 = 128.
        const unsigned straight = (channels[c] * 255u + a / 2u) / a;
        // The clamp caps any result above 255 so it still fits in a byte.
        out[c] = static_cast<uint8_t>(straight > 255u ? 255u : straight);
    }
    out[3] = static_cast<uint8_t>(a);
}

} // namespace

RgbaImage RgbaImage::from(const Image& image) {
    cairo_surface_flush(image.surface());
    RgbaImage out{image.width(), image.height(), {}};
    // The byte count is computed in size_t so a large width * height * 4 does not overflow int.
    out.bytes.resize(static_cast<std::size_t>(image.width()) * image.height() * 4);
    uint8_t* o = out.bytes.data();
    for (int y = 0; y < image.height(); ++y) {
        const uint32_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x, o += 4)
            straighten(row[x], o);
    }
    return out;
}

RgbaImage RgbaImage::fromCoverage(const Image& image, uint8_t r, uint8_t g, uint8_t b) {
    cairo_surface_flush(image.surface());
    RgbaImage out{image.width(), image.height(), {}};
    out.bytes.resize(static_cast<std::size_t>(image.width()) * image.height() * 4);
    uint8_t* o = out.bytes.data();
    for (int y = 0; y < image.height(); ++y) {
        const uint32_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x, o += 4) {
            const auto a = static_cast<uint8_t>(row[x] >> 24);
            // Only alpha is read, and every covered pixel gets the exact given colour, so soft
            // edges keep it unchanged.
            o[0] = a != 0 ? r : 0;
            o[1] = a != 0 ? g : 0;
            o[2] = a != 0 ? b : 0;
            o[3] = a;
        }
    }
    return out;
}

Image RgbaImage::toImage() const {
    Image image(width, height);
    // The fresh surface is flushed before raw writes and marked dirty after them, so cairo sees
    // the new pixels.
    image.beginPixels();
    const uint8_t* in = bytes.data();
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.row(y);
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned a = in[3];
            // The rounded multiply is the inverse of straighten: channel 255 at alpha 128 gives
            // (32640 + 127) / 255 = 128.
            auto premultiply = [a](unsigned c) { return (c * a + 127u) / 255u; };
            row[x] =
                a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    image.endPixels();
    return image;
}

Canvas::Canvas(Image& image)
    : cr_(cairo_create(image.surface())) {
    // Grey anti-aliasing, slight hinting and unhinted metrics are set outright, so the output does
    // not depend on the user's font configuration.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
}

Colour Colour::grey(double level, double alpha) {
    return {level / 255.0, level / 255.0, level / 255.0, alpha};
}

Colour Colour::rgb(double r, double g, double b, double alpha) {
    return {r / 255.0, g / 255.0, b / 255.0, alpha};
}

void setColour(cairo_t* cr, const Colour& colour) {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
}

void addStop(cairo_pattern_t* pattern, double offset, const Colour& colour) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, colour.r, colour.g, colour.b, colour.a);
}

void requireFont() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* value = nullptr;
    // If nothing matches, family stays empty, the comparison below fails, and the message shows
    // ''.
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char*>(value);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (family != kFontFamily)
        throw std::runtime_error(std::string("the font '") + kFontFamily + "' is missing (found '" +
                                 family + "'); install fonts-liberation");
}

namespace {

void selectFont(cairo_t* cr, const TextStyle& style) {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           style.weight == Weight::bold ? CAIRO_FONT_WEIGHT_BOLD
                                                        : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, style.size);
}

double advance(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// Width with tracking between the characters (none after the last).
double trackedWidth(cairo_t* cr, const std::string& text, double tracking) {
    // Without tracking, the whole string is measured at once; with tracking, each character is
    // measured alone.
    if (tracking == 0.0)
        return advance(cr, text);
    double width = 0.0;
    for (char c : text)
        width += advance(cr, std::string(1, c)) + tracking;
    // For "ab" with tracking 2, the width is adv(a) + 2 + adv(b) + 2 - 2, so no space trails the
    // last character.
    return text.empty() ? 0.0 : width - tracking;
}

} // namespace

double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style) {
    // Save and restore keep this call's font choice from leaking into the caller's context.
    cairo_save(cr);
    selectFont(cr, style);
    const double width = trackedWidth(cr, text, style.tracking);
    cairo_restore(cr);
    return width;
}

double drawText(cairo_t* cr, const std::string& text, double x, double y, const TextStyle& style,
                Align align) {
    cairo_save(cr);
    selectFont(cr, style);
    setColour(cr, style.colour);
    const double width = trackedWidth(cr, text, style.tracking);
    // Alignment shifts the start by the measured width: text 40 wide, centred at x = 100, starts
    // at 80.
    if (align == Align::centre)
        x -= width / 2.0;
    else if (align == Align::right)
        x -= width;
    if (style.tracking == 0.0) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text.c_str());
    } else {
        for (char c : text) {
            const std::string glyph(1, c);
            // Each character is placed at its own start point, which then moves on by the
            // character's advance plus the tracking.
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, glyph.c_str());
            x += advance(cr, glyph) + style.tracking;
        }
    }
    cairo_restore(cr);
    return width;
}

double RandomSequence::next() {
    // The shifts 13, 17 and 5 map a non-zero state to a non-zero state, and the constructor turns
    // seed 0 into 1, so the state is never zero.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state, at most 4294967295, divided by 2147483647.5 lies in (0, 2], so subtracting 1
    // gives a value in (-1, 1].
    return state_ / 2147483647.5 - 1.0;
}

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
    // Starting a new sub-path keeps the first arc from being joined by a line to the current
    // point.
    cairo_new_sub_path(cr);
    // The corners are traced clockwise from top-right, and each arc's end is joined to the next
    // arc by a straight edge.
    cairo_arc(cr, x + width - radius, y + radius, radius, -kPi / 2.0, 0.0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0.0, kPi / 2.0);
    cairo_arc(cr, x + radius, y + height - radius, radius, kPi / 2.0, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

} // namespace generator
