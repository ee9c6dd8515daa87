// The panel behind the controls: brushed dark metal with the product's name,
// the captions of the controls, plates behind the value texts, the meter's
// well with its unlit bars and dB scale, and the button's bezel.
#include "resources/editor_layout.h"
#include "resources/generator/images.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace generator {
namespace {

using resources::PixelRect;

// Horizontal brushing: per row a slowly wandering brightness plus fine grain,
// a few levels either way.
void brush(Image& image) {
    RandomSequence random(0x5eed1000u);
    image.beginPixels();
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* row = image.row(y);
        double streak = random.next() * 2.0;
        const double rowLevel = random.next() * 1.2;
        for (int x = 0; x < image.width(); ++x) {
            streak += (random.next() * 2.0 - streak) * 0.04;
            const double delta = rowLevel + streak * 1.6 + random.next() * 1.1;
            uint32_t pixel = row[x];
            uint32_t out = pixel & 0xff000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const double channel = ((pixel >> shift) & 0xffu) + delta;
                const auto value =
                    static_cast<uint32_t>(std::clamp(std::lround(channel), 0L, 255L));
                out |= value << shift;
            }
            row[x] = out;
        }
    }
    image.endPixels();
}

// A recessed area: dark fill, shadow along the top inside, light lip below.
void recess(cairo_t* cr, double x, double y, double width, double height, double radius,
            const Colour& fill) {
    roundedRectangle(cr, x - 0.5, y - 0.5, width + 1.0, height + 2.0, radius + 0.5);
    setColour(cr, Colour::grey(255, 0.07));
    cairo_fill(cr);
    roundedRectangle(cr, x - 0.5, y - 0.5, width + 1.0, height + 1.0, radius + 0.5);
    setColour(cr, Colour::grey(0, 0.55));
    cairo_fill(cr);
    roundedRectangle(cr, x, y, width, height, radius);
    setColour(cr, fill);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRectangle(cr, x, y, width, height, radius);
    cairo_clip(cr);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0.0, y, 0.0, y + 4.0);
    addStop(shade, 0.0, Colour::grey(0, 0.5));
    addStop(shade, 1.0, Colour::grey(0, 0.0));
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
    cairo_restore(cr);
}

void recess(cairo_t* cr, const PixelRect& r, double radius, const Colour& fill) {
    recess(cr, r.left, r.top, r.width(), r.height(), radius, fill);
}

// A vertical groove between two sections of the panel.
void groove(cairo_t* cr, double x, double top, double bottom) {
    cairo_set_line_width(cr, 1.0);
    setColour(cr, Colour::grey(0, 0.5));
    cairo_move_to(cr, x + 0.5, top);
    cairo_line_to(cr, x + 0.5, bottom);
    cairo_stroke(cr);
    setColour(cr, Colour::grey(255, 0.08));
    cairo_move_to(cr, x + 1.5, top);
    cairo_line_to(cr, x + 1.5, bottom);
    cairo_stroke(cr);
}

// A countersunk hex screw head.
void screw(cairo_t* cr, double cx, double cy) {
    cairo_pattern_t* head = cairo_pattern_create_linear(cx - 4.0, cy - 4.0, cx + 4.0, cy + 4.0);
    addStop(head, 0.0, Colour::rgb(120, 124, 131));
    addStop(head, 1.0, Colour::rgb(38, 40, 44));
    cairo_arc(cr, cx, cy, 4.0, 0.0, 2.0 * kPi);
    cairo_set_source(cr, head);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(head);
    setColour(cr, Colour::grey(0, 0.6));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        const double a = kPi / 3.0 * i + 0.3;
        const double px = cx + 1.8 * std::cos(a);
        const double py = cy + 1.8 * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    setColour(cr, Colour::grey(18, 0.9));
    cairo_fill(cr);
}

const TextStyle kCaption{9.0, Weight::bold, 1.3, palette::caption};
const TextStyle kScale{8.5, Weight::normal, 0.0, palette::dimText};

// Caption and range of a knob: the caption centred under it, the ends of its
// travel labelled beside its lower edge.
void knobLabels(cairo_t* cr, const PixelRect& knob, const std::string& caption,
                const std::string& low, const std::string& high) {
    const double cx = (knob.left + knob.right) / 2.0;
    drawText(cr, caption, cx, knob.bottom + 17.0, kCaption, Align::centre);
    drawText(cr, low, knob.left + 13.0, knob.bottom + 3.0, kScale, Align::centre);
    drawText(cr, high, knob.right - 13.0, knob.bottom + 3.0, kScale, Align::centre);
}

void meter(cairo_t* cr) {
    const PixelRect& m = resources::kReductionMeterRect;
    const double cx = (m.left + m.right) / 2.0;
    drawText(cr, "GAIN REDUCTION", cx, m.top - 9.0, kCaption, Align::centre);

    // The well, with the unlit bars where the lit image's bars will appear.
    recess(cr, m.left - 4.0, m.top - 4.0, m.width() + 8.0, m.height() + 8.0, 4.0,
           Colour::rgb(20, 21, 24));
    cairo_rectangle(cr, m.left, m.top, m.width(), m.height());
    setColour(cr, palette::well);
    cairo_fill(cr);
    setColour(cr, Colour::rgb(40, 43, 48));
    for (int k = 0; k < MeterBars::count; ++k)
        cairo_rectangle(cr, m.left + MeterBars::left(k), m.top, MeterBars::width, m.height());
    cairo_fill(cr);
    // A faint reflection on the glass.
    cairo_pattern_t* glass = cairo_pattern_create_linear(0.0, m.top, 0.0, m.bottom);
    addStop(glass, 0.0, Colour::grey(255, 0.05));
    addStop(glass, 0.45, Colour::grey(255, 0.015));
    addStop(glass, 0.46, Colour::grey(255, 0.0));
    cairo_rectangle(cr, m.left, m.top, m.width(), m.height());
    cairo_set_source(cr, glass);
    cairo_fill(cr);

    // The scale: 0 dB at the meter's left edge, full scale at its right edge,
    // a tick per dB on the pixel column where that level starts, numbers every
    // 5 dB.
    const double top = m.bottom + 6.0;
    const int fullScale = static_cast<int>(resources::kMeterFullScaleDb);
    const double pixelsPerDb = m.width() / resources::kMeterFullScaleDb;
    cairo_set_line_width(cr, 1.0);
    for (int db = 0; db <= fullScale; ++db) {
        const double column = std::min(std::floor(m.left + db * pixelsPerDb), m.right - 1.0);
        const bool major = db % 5 == 0;
        setColour(cr, major ? palette::caption.withAlpha(0.85) : palette::dimText.withAlpha(0.8));
        cairo_move_to(cr, column + 0.5, top);
        cairo_line_to(cr, column + 0.5, top + (major ? 5.0 : 3.0));
        cairo_stroke(cr);
        if (major)
            drawText(cr, std::to_string(db), column + 0.5, top + 14.0, kScale, Align::centre);
    }
    drawText(cr, "dB", m.right - 0.5, top + 14.0, kScale, Align::centre);
}

void button(cairo_t* cr) {
    const PixelRect& b = resources::kHardLimitButtonRect;
    drawText(cr, "HARD LIMIT", (b.left + b.right) / 2.0, b.top - 7.0, kCaption, Align::centre);
    recess(cr, b.left + 5.0, b.top + 4.0, b.width() - 10.0, b.height() - 7.0, 5.0,
           Colour::rgb(22, 23, 26));
}

// The product's name in the left column, the maker's above the button.
void brand(cairo_t* cr, double columnCentre) {
    drawText(cr, "Quenby", columnCentre, 74.0,
             {20.0, Weight::bold, 0.0, Colour::rgb(232, 234, 238)}, Align::centre);
    drawText(cr, "LIMITER", columnCentre + 1.5, 90.0, {9.5, Weight::normal, 3.2, palette::accent},
             Align::centre);
    const PixelRect& b = resources::kHardLimitButtonRect;
    const double x = (b.left + b.right) / 2.0;
    // On the caption line of the meter.
    drawText(cr, "KESTRUNE", x + 1.2, resources::kReductionMeterRect.top - 9.0,
             {8.5, Weight::bold, 2.4, palette::dimText}, Align::centre);
}

// Everything drawn over the brushed plate.
void decorate(cairo_t* cr, const PixelRect& window) {
    // Edges of the plate: lit along the top, shaded along the bottom.
    cairo_set_line_width(cr, 1.0);
    setColour(cr, Colour::grey(255, 0.14));
    cairo_move_to(cr, 0.0, 0.5);
    cairo_line_to(cr, window.width(), 0.5);
    cairo_stroke(cr);
    setColour(cr, Colour::grey(0, 0.5));
    cairo_move_to(cr, 0.0, window.height() - 0.5);
    cairo_line_to(cr, window.width(), window.height() - 0.5);
    cairo_stroke(cr);

    for (double x : {9.0, window.width() - 9.0})
        for (double y : {9.0, window.height() - 9.0})
            screw(cr, x, y);

    groove(cr, 86.0, 18.0, 142.0);
    brand(cr, 86.0 / 2.0);
    groove(cr, 289.0, 18.0, 142.0);
    groove(cr, 496.0, 18.0, 142.0);

    // Plates behind the value texts: plain, dark, exactly the texts' areas.
    recess(cr, resources::kInGainTextRect, 2.5, palette::well);
    recess(cr, resources::kCeilingTextRect, 2.5, palette::well);
    knobLabels(cr, resources::kInGainKnobRect, "INPUT GAIN", "0", "20");
    knobLabels(cr, resources::kCeilingKnobRect, "CEILING", "-20", "0");

    meter(cr);
    button(cr);
}

} // namespace

RgbaImage drawBackground() {
    const PixelRect& window = resources::kEditorRect;
    Image image(window.width(), window.height());
    {
        Canvas cr(image);
        cairo_pattern_t* base = cairo_pattern_create_linear(0.0, 0.0, 0.0, window.height());
        addStop(base, 0.0, Colour::rgb(54, 57, 62));
        addStop(base, 1.0, Colour::rgb(33, 35, 39));
        cairo_set_source(cr, base);
        cairo_paint(cr);
        cairo_pattern_destroy(base);
    }
    brush(image);

    {
        Canvas cr(image);
        decorate(cr, window);
    }
    return RgbaImage::from(image);
}

} // namespace generator
