// The editor composed from the images, as the toolkit will draw it: for
// judging the images together. Not part of the plug-ins.
#include "resources/editor_layout.h"
#include "resources/generator/images.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace generator {
namespace {

using resources::PixelRect;

// Draws the part of `source` that starts at (sourceX, sourceY) into `place`.
void blit(cairo_t* cr, const Image& source, const PixelRect& place, double sourceX,
          double sourceY) {
    cairo_save(cr);
    cairo_rectangle(cr, place.left, place.top, place.width(), place.height());
    cairo_clip(cr);
    // Placing the surface at place minus the source offset maps source point (sourceX, sourceY)
    // onto place's top-left corner, and the clip keeps the paint inside place; for example, top 40
    // with sourceY 128 draws the surface from y = -88.
    cairo_set_source_surface(cr, source.surface(), place.left - sourceX, place.top - sourceY);
    cairo_paint(cr);
    cairo_restore(cr);
}

void knob(cairo_t* cr, const Image& strip, const PixelRect& place, double value) {
    // Rounds value (0 to 1) to the nearest frame of the vertical strip, where frame 0 is at value
    // 0 and frame kKnobFrameCount - 1 is at value 1; each frame lies kKnobFrameSize pixels below
    // the previous one.
    const int frame = static_cast<int>(value * (resources::kKnobFrameCount - 1) + 0.5);
    blit(cr, strip, place, 0.0, static_cast<double>(frame * resources::kKnobFrameSize));
}

std::string decibelText(double db) {
    char text[32];
    // %.3g keeps three significant digits and drops trailing zeros, so 10.0 prints as "10 dB" and
    // -15.0 as "-15 dB".
    std::snprintf(text, sizeof text, "%.3g dB", db);
    return text;
}

// The run-time value text: white, 12 px, centred in its area.
void valueText(cairo_t* cr, const PixelRect& area, const std::string& text) {
    cairo_save(cr);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12.0);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double x = area.left + (area.width() - extents.x_advance) / 2.0;
    // The baseline lies (height + ascent - descent) / 2 below the top, which centres the font's
    // ascent-to-descent box vertically in the area.
    const double y = area.top + (area.height() + font.ascent - font.descent) / 2.0;
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    // Rounding to whole pixels keeps glyphs from being placed at fractional positions.
    cairo_move_to(cr, std::round(x), std::round(y));
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

} // namespace

RgbaImage drawPreview(const RgbaImage& backgroundPixels, const RgbaImage& knobPixels,
                      const RgbaImage& buttonPixels, const RgbaImage& meterOnPixels, double inGain,
                      double ceiling, bool hardLimit, double meterValue) {
    const Image background = backgroundPixels.toImage();
    const Image knobStrip = knobPixels.toImage();
    const Image button = buttonPixels.toImage();
    const Image meterOn = meterOnPixels.toImage();
    Image image(background.width(), background.height());
    Canvas cr(image);
    cairo_set_source_surface(cr, background.surface(), 0.0, 0.0);
    cairo_paint(cr);

    knob(cr, knobStrip, resources::kInGainKnobRect, inGain);
    knob(cr, knobStrip, resources::kCeilingKnobRect, ceiling);
    // The knob value 0..1 shows as 0..20 dB for the input gain, and the ceiling value 0..1 as
    // -20..0 dB on the next line.
    valueText(cr, resources::kInGainTextRect, decibelText(20.0 * inGain));
    valueText(cr, resources::kCeilingTextRect, decibelText(-20.0 + 20.0 * ceiling));
    // The button image holds its states stacked vertically, and the pressed state starts
    // kButtonStateHeight pixels down.
    blit(cr, button, resources::kHardLimitButtonRect, 0.0,
         hardLimit ? resources::kButtonStateHeight : 0.0);

    // Lit segments from the left; the unlit image is transparent.
    const int segments = resources::kMeterSegments;
    // Rounds to whole segments; with 10 segments, 0.34 gives 3.9, truncated to 3.
    const int lit = static_cast<int>(segments * meterValue + 0.5);
    const PixelRect& m = resources::kReductionMeterRect;
    // Multiplying before dividing keeps the integer width exact; 3 of 10 segments of a 200-pixel
    // image give 60 pixels.
    const int litWidth = lit * meterOn.width() / segments;
    blit(cr, meterOn, {m.left, m.top, m.left + litWidth, m.bottom}, 0.0, 0.0);
    // Flushes pending drawing into the surface before its pixels are copied out.
    cairo_surface_flush(image.surface());
    return RgbaImage::from(image);
}

} // namespace generator
