// The images of the controls: the knob strip, the button's two states and the
// meter's lit and unlit images.
#include "resources/editor_layout.h"
#include "resources/generator/images.h"

#include <cmath>

namespace generator {
namespace {

using resources::kKnobFrameCount;
using resources::kKnobFrameSize;

// A point at `radius` from (cx, cy), `degrees` clockwise from straight up.
struct Point {
    double x, y;
};
Point polar(double cx, double cy, double radius, double degrees) {
    const double a = degrees * kPi / 180.0;
    return {cx + radius * std::sin(a), cy - radius * std::cos(a)};
}

// cairo measures arcs from the positive x axis, clockwise on screen.
double cairoAngle(double degreesFromUp) {
    return (degreesFromUp - 90.0) * kPi / 180.0;
}

// Fills a disc with a colour that depends on the angle only (a conic
// gradient), as sectors of a mesh pattern; `shade` maps degrees clockwise from
// up to a colour.
template <typename Shade>
void fillConic(cairo_t* cr, double cx, double cy, double radius, Shade shade) {
    constexpr int kSectors = 90;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int s = 0; s < kSectors; ++s) {
        const double a0 = 360.0 * s / kSectors;
        const double a1 = 360.0 * (s + 1) / kSectors;
        const Point p0 = polar(cx, cy, radius + 1.0, a0);
        const Point p1 = polar(cx, cy, radius + 1.0, a1);
        const Colour c0 = shade(a0);
        const Colour c1 = shade(a1);
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, cx, cy);
        cairo_mesh_pattern_line_to(mesh, p0.x, p0.y);
        cairo_mesh_pattern_line_to(mesh, p1.x, p1.y);
        cairo_mesh_pattern_line_to(mesh, cx, cy);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, c0.r, c0.g, c0.b, c0.a);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, c0.r, c0.g, c0.b, c0.a);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, c1.r, c1.g, c1.b, c1.a);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, c1.r, c1.g, c1.b, c1.a);
        cairo_mesh_pattern_end_patch(mesh);
    }
    cairo_set_source(cr, mesh);
    cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(mesh);
}

Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// One knob, centred in a frame whose top-left corner is the origin, turned to
// `value` (0 .. 1) of its travel. The light comes from the upper left and stays
// there whatever the value: only the pointer and the value ring move.
void drawKnob(cairo_t* cr, double value) {
    const double c = kKnobFrameSize / 2.0;
    const double halfTravel = resources::kKnobTravelDegrees / 2.0;
    const double angle = -halfTravel + value * resources::kKnobTravelDegrees;

    // Soft shadow on the panel, a little below the knob.
    cairo_pattern_t* shadow = cairo_pattern_create_radial(c, c + 2.0, 20.0, c, c + 2.0, 30.0);
    addStop(shadow, 0.0, Colour::grey(0, 0.7));
    addStop(shadow, 1.0, Colour::grey(0, 0.0));
    cairo_set_source(cr, shadow);
    cairo_arc(cr, c, c + 2.0, 30.0, 0.0, 2.0 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(shadow);

    // The value ring: a dark track over the whole travel, lit up to the value.
    const double ringRadius = 31.0;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.6);
    setColour(cr, Colour::rgb(7, 8, 9));
    cairo_arc(cr, c, c, ringRadius, cairoAngle(-halfTravel), cairoAngle(halfTravel));
    cairo_stroke(cr);
    if (angle > -halfTravel) {
        cairo_set_line_width(cr, 6.0);
        setColour(cr, palette::accent.withAlpha(0.16));
        cairo_arc(cr, c, c, ringRadius, cairoAngle(-halfTravel), cairoAngle(angle));
        cairo_stroke(cr);
        cairo_set_line_width(cr, 2.4);
        setColour(cr, palette::accent);
        cairo_arc(cr, c, c, ringRadius, cairoAngle(-halfTravel), cairoAngle(angle));
        cairo_stroke(cr);
    }

    // The skirt: a dark ring, lit from above.
    const double skirtRadius = 26.0;
    cairo_pattern_t* skirt =
        cairo_pattern_create_linear(0.0, c - skirtRadius, 0.0, c + skirtRadius);
    addStop(skirt, 0.0, Colour::rgb(86, 90, 97));
    addStop(skirt, 0.5, Colour::rgb(42, 44, 49));
    addStop(skirt, 1.0, Colour::rgb(20, 21, 24));
    cairo_set_source(cr, skirt);
    cairo_arc(cr, c, c, skirtRadius, 0.0, 2.0 * kPi);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(skirt);
    cairo_set_line_width(cr, 1.0);
    setColour(cr, Colour::grey(0, 0.8));
    cairo_stroke(cr);

    // The cap: machined metal, whose sheen depends on the angle to the light.
    const double capRadius = 20.5;
    const Colour dark = Colour::rgb(46, 48, 53);
    const Colour light = Colour::rgb(138, 143, 151);
    fillConic(cr, c, c, capRadius, [&](double degrees) {
        // Two broad highlights facing the light (upper left) and the opposite side.
        const double a = (degrees + 45.0) * kPi / 180.0;
        const double sheen = std::pow(0.5 + 0.5 * std::cos(2.0 * a), 3.0);
        const double fromAbove = 0.5 + 0.5 * std::cos(degrees * kPi / 180.0);
        return mix(dark, light, 0.15 + 0.55 * sheen + 0.3 * fromAbove * sheen);
    });
    // A bevel: bright towards the light, dark away from it.
    cairo_pattern_t* bevel =
        cairo_pattern_create_linear(c - capRadius, c - capRadius, c + capRadius, c + capRadius);
    addStop(bevel, 0.0, Colour::grey(255, 0.45));
    addStop(bevel, 0.5, Colour::grey(255, 0.0));
    addStop(bevel, 1.0, Colour::grey(0, 0.6));
    cairo_set_source(cr, bevel);
    cairo_set_line_width(cr, 1.2);
    cairo_arc(cr, c, c, capRadius - 0.6, 0.0, 2.0 * kPi);
    cairo_stroke(cr);

    // The pointer: a white line with a little shadow.
    const Point inner = polar(c, c, 7.0, angle);
    const Point outer = polar(c, c, 17.5, angle);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.2);
    setColour(cr, Colour::grey(0, 0.45));
    cairo_move_to(cr, inner.x, inner.y + 0.8);
    cairo_line_to(cr, outer.x, outer.y + 0.8);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.2);
    setColour(cr, Colour::grey(246));
    cairo_move_to(cr, inner.x, inner.y);
    cairo_line_to(cr, outer.x, outer.y);
    cairo_stroke(cr);
}

// One state of the button in a frame of 80 x 50 at the origin: a square-edged
// push button with an LED slot; pressed and lit when `on`.
void drawButtonState(cairo_t* cr, bool on) {
    const double x = 8.0;
    const double width = 64.0;
    const double height = 34.0;
    const double y = on ? 8.5 : 7.5;
    const double radius = 4.0;

    // Shadow, shorter when pressed.
    const double spread = on ? 2.0 : 4.0;
    for (int i = 4; i >= 1; --i) {
        const double grow = spread * i / 4.0;
        roundedRectangle(cr, x - grow * 0.5, y + grow * 0.6, width + grow, height + grow * 0.5,
                         radius + grow * 0.5);
        setColour(cr, Colour::grey(0, 0.16));
        cairo_fill(cr);
    }

    // The cap.
    cairo_pattern_t* cap = cairo_pattern_create_linear(0.0, y, 0.0, y + height);
    addStop(cap, 0.0, on ? Colour::rgb(66, 69, 75) : Colour::rgb(84, 88, 95));
    addStop(cap, 1.0, on ? Colour::rgb(36, 38, 42) : Colour::rgb(42, 44, 49));
    roundedRectangle(cr, x, y, width, height, radius);
    cairo_set_source(cr, cap);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(cap);
    setColour(cr, Colour::grey(4, 0.9));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // Top edge catching the light.
    roundedRectangle(cr, x + 1.0, y + 1.0, width - 2.0, height - 2.0, radius - 1.0);
    cairo_pattern_t* edge = cairo_pattern_create_linear(0.0, y, 0.0, y + height);
    addStop(edge, 0.0, Colour::grey(255, on ? 0.16 : 0.3));
    addStop(edge, 0.3, Colour::grey(255, 0.0));
    cairo_set_source(cr, edge);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);

    // The LED slot.
    const double ledWidth = 28.0;
    const double ledHeight = 5.0;
    const double ledX = x + (width - ledWidth) / 2.0;
    const double ledY = y + (height - ledHeight) / 2.0;
    if (on) {
        cairo_pattern_t* glow =
            cairo_pattern_create_radial(x + width / 2.0, ledY + ledHeight / 2.0, 2.0,
                                        x + width / 2.0, ledY + ledHeight / 2.0, 22.0);
        addStop(glow, 0.0, palette::accent.withAlpha(0.45));
        addStop(glow, 1.0, palette::accent.withAlpha(0.0));
        roundedRectangle(cr, x + 1.0, y + 1.0, width - 2.0, height - 2.0, radius - 1.0);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    roundedRectangle(cr, ledX - 1.0, ledY - 1.0, ledWidth + 2.0, ledHeight + 2.0, 3.5);
    setColour(cr, Colour::grey(0, 0.75));
    cairo_fill(cr);
    cairo_pattern_t* led = cairo_pattern_create_linear(0.0, ledY, 0.0, ledY + ledHeight);
    if (on) {
        addStop(led, 0.0, Colour::rgb(255, 236, 200));
        addStop(led, 0.5, palette::accent);
        addStop(led, 1.0, Colour::rgb(230, 110, 20));
    } else {
        addStop(led, 0.0, Colour::rgb(38, 22, 12));
        addStop(led, 1.0, Colour::rgb(70, 40, 18));
    }
    roundedRectangle(cr, ledX, ledY, ledWidth, ledHeight, 2.5);
    cairo_set_source(cr, led);
    cairo_fill(cr);
    cairo_pattern_destroy(led);
}

} // namespace

RgbaImage drawKnobStrip() {
    Image image(kKnobFrameSize, kKnobFrameSize * kKnobFrameCount);
    {
        Canvas cr(image);
        for (int k = 0; k < kKnobFrameCount; ++k) {
            cairo_save(cr);
            cairo_translate(cr, 0.0, static_cast<double>(k * kKnobFrameSize));
            cairo_rectangle(cr, 0.0, 0.0, kKnobFrameSize, kKnobFrameSize);
            cairo_clip(cr);
            drawKnob(cr, static_cast<double>(k) / (kKnobFrameCount - 1));
            cairo_restore(cr);
        }
    }
    return RgbaImage::from(image);
}

RgbaImage drawButton() {
    const int stateHeight = resources::kButtonStateHeight;
    Image image(resources::kHardLimitButtonRect.width(), 2 * stateHeight);
    {
        Canvas cr(image);
        for (int state = 0; state < 2; ++state) {
            cairo_save(cr);
            cairo_translate(cr, 0.0, static_cast<double>(state * stateHeight));
            cairo_rectangle(cr, 0.0, 0.0, image.width(), stateHeight);
            cairo_clip(cr);
            drawButtonState(cr, state == 1);
            cairo_restore(cr);
        }
    }
    return RgbaImage::from(image);
}

RgbaImage drawMeterOff() {
    const Image image(resources::kReductionMeterRect.width(),
                      resources::kReductionMeterRect.height());
    return RgbaImage::from(image);
}

RgbaImage drawMeterOn() {
    Image image(resources::kReductionMeterRect.width(), resources::kReductionMeterRect.height());
    {
        Canvas cr(image);
        setColour(cr, Colour::grey(255));
        for (int k = 0; k < MeterBars::count; ++k)
            cairo_rectangle(cr, MeterBars::left(k), 0.0, MeterBars::width, image.height());
        cairo_fill(cr);
    }
    return RgbaImage::fromCoverage(image, kMeterBarLevel, kMeterBarLevel, kMeterBarLevel);
}

} // namespace generator
