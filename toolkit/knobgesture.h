// The knob's gestures as plain arithmetic: how a drag, a wheel movement or an
// arrow key changes a knob's value. No view, frame or drawing is involved, so
// every rule here is tested by itself; CKnob feeds it the frame's events.
//
// Values are in 0..1 and every result is clamped into that range.
//
// Drag modes (the process-wide knob mode, read when a drag starts):
// - kLinearMode (2): the value moves by (startY - y + x - startX) / 200, so
//   200 pixels up or to the right cover the whole range; with Shift held the
//   distance is 300 pixels. Pressing or releasing Shift during the drag
//   re-anchors the drag where the pointer was, so the value does not jump.
// - kCircularMode (0): the value follows the pointer's angle around the knob's
//   centre, and jumps to it at the press. The knob's travel is the 270-degree
//   arc from lower left (value 0) over the top (0.5) to lower right (1); in
//   the 90-degree gap at the bottom the value stays at the end of the arc
//   nearer to it, so crossing the gap never flips between 0 and 1.
// - kRelativCircularMode (1): the value moves with the change of the angle from
//   the press on (same scale: 270 degrees cover the range), without a jump.
// Alt held at the press swaps the kind: a linear knob drags circularly
// (kCircularMode) and a circular one linearly.
#pragma once

#include "toolkit/geometry.h"

namespace VSTGUI {

enum CKnobMode : int {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

class KnobDrag {
public:
    static constexpr double kLinearPixels = 200.0;
    static constexpr double kFineFactor = 1.5;

    // A drag that starts at `start` (frame coordinates) with `buttons` held, on
    // a knob centred at `centre` whose value is `value`.
    KnobDrag(int knobMode, long buttons, CPoint start, CPoint centre, float value);

    // The value after the press (differs from the start value only in the
    // circular mode, which jumps to the pointer).
    float value() const { return value_; }

    // The value with the pointer at `where` and `buttons` held now.
    float moveTo(CPoint where, long buttons);

private:
    enum class Kind { linear, circular, relativeCircular };

    // The pointer's angle around the centre, in radians clockwise from
    // straight up, in (-pi, pi].
    double angleOf(CPoint where) const;

    Kind kind_;
    CPoint centre_;
    CPoint anchor_; // linear: where the current anchor was set
    CPoint last_;   // the pointer's last position
    double anchorValue_ = 0.0;
    bool fine_ = false; // linear: Shift held since the anchor was set
    float value_;
};

// The value after a wheel movement of `distance` notches (positive up):
// distance × step, a tenth of it with Shift in `buttons`.
float wheelStepValue(float value, float distance, float step, long buttons);

// The value after an arrow key: up and right add `step`, down and left
// subtract it, a tenth of it with Shift (the key's MODIFIER_SHIFT bit). False
// when the key is no arrow key.
bool arrowKeyValue(float value, unsigned char virtualKey, unsigned char modifiers, float step,
                   float& result);

} // namespace VSTGUI
