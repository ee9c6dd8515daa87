// The five images of the editor, each drawn by one function, and what several
// of them share: the panel's palette and the meter's bars.
#pragma once

#include "resources/generator/canvas.h"

namespace generator {

RgbaImage drawBackground();
RgbaImage drawKnobStrip();
RgbaImage drawButton();
RgbaImage drawMeterOff();
RgbaImage drawMeterOn();

// The editor as a host would show it: the background with both knobs, the
// button and the meter at the given values, and white value texts in the
// run-time font. For judging the images together; never embedded.
RgbaImage drawPreview(const RgbaImage& background, const RgbaImage& knobStrip,
                      const RgbaImage& button, const RgbaImage& meterOn, double inGain,
                      double ceiling, bool hardLimit, double meterValue);

// The lit meter's colour.
inline constexpr uint8_t kMeterBarLevel = 253;

// The meter's bars, in the meter image's coordinates: bar k (0 .. count - 1)
// covers left(k) .. left(k) + width over the full height. The lit image draws
// them near-white; the background draws them dim under the meter, so the unlit
// meter shows where the lit bars will appear.
struct MeterBars {
    static constexpr int count = 29;
    static constexpr double first = 2.0;  // left edge of bar 0
    static constexpr double last = 165.0; // right edge of the last bar
    static constexpr double width = 4.5;
    static constexpr double pitch = (last - first - width) / (count - 1);

    static constexpr double left(int k) { return first + k * pitch; }
};

// The panel's colours.
namespace palette {
inline const Colour accent = Colour::rgb(255, 152, 48); // value ring, lit LED
inline const Colour caption = Colour::rgb(196, 200, 206);
inline const Colour dimText = Colour::rgb(128, 134, 142);
inline const Colour well = Colour::rgb(13, 14, 16); // recessed displays
} // namespace palette

} // namespace generator
