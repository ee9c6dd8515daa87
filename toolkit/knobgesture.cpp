/*
 * Computes knob values from gestures. The KnobDrag constructor picks the drag kind before calling
 * moveTo, which a circular drag needs in order to jump to the pressed angle. moveTo maps each
 * pointer position by that kind and records it in last_, which linear re-anchoring and relative
 * angle differences rely on.
 */
#include "toolkit/knobgesture.h"

#include "host/aeffect.h"
#include "toolkit/events.h"

#include <cmath>

namespace VSTGUI {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The knob's travel: 270 degrees, from -135 (lower left) to +135 degrees
// (lower right) around straight up.
constexpr double kTravel = 1.5 * kPi;
constexpr double kTravelStart = -0.75 * kPi;

// Not-a-number becomes 0.
float clampUnit(double value) {
    return value > 0.0 ? (value < 1.0 ? static_cast<float>(value) : 1.0f) : 0.0f;
}

} // namespace

KnobDrag::KnobDrag(int knobMode, long buttons, CPoint start, CPoint centre, float value)
    : centre_(centre)
    , anchor_(start)
    , last_(start)
    , anchorValue_(clampUnit(value))
    , fine_((buttons & kShift) != 0)
    , value_(clampUnit(value)) {
    const bool linear = knobMode == kLinearMode;
    const bool alt = (buttons & kAlt) != 0;
    // Linear mode without Alt, or a circular mode with Alt, drags linearly; any other mode drags
    // circularly, except relative mode without Alt.
    if (linear != alt)
        kind_ = Kind::linear;
    else
        kind_ = knobMode == kRelativCircularMode && !alt ? Kind::relativeCircular : Kind::circular;
    if (kind_ == Kind::circular)
        value_ = moveTo(start, buttons);
}

double KnobDrag::angleOf(CPoint where) const {
    return std::atan2(static_cast<double>(where.x - centre_.x),
                      static_cast<double>(centre_.y - where.y));
}

float KnobDrag::moveTo(CPoint where, long buttons) {
    switch (kind_) {
    case Kind::linear: {
        const bool fine = (buttons & kShift) != 0;
        if (fine != fine_) {
            anchor_ = last_;
            anchorValue_ = value_;
            fine_ = fine;
        }
        const double pixels = fine_ ? kLinearPixels * kFineFactor : kLinearPixels;
        // From an anchor at (100, 100), a pointer at (120, 60) gives 40 + 20 = 60 pixels, 0.3 of
        // the range at 200 pixels.
        const double distance = (anchor_.y - where.y) + (where.x - anchor_.x);
        value_ = clampUnit(anchorValue_ + distance / pixels);
        break;
    }
    case Kind::circular: {
        const double angle = angleOf(where);
        // Pointing straight right gives angle pi/2 and value (0.5 + 0.75) / 1.5, about 0.83;
        // inside the gap the value snaps to the end on the side of the value held before.
        if (std::fabs(angle) <= -kTravelStart)
            value_ = clampUnit((angle - kTravelStart) / kTravel);
        else
            value_ = value_ >= 0.5f ? 1.0f : 0.0f; // in the gap at the bottom
        break;
    }
    case Kind::relativeCircular: {
        double turn = angleOf(where) - angleOf(last_);
        // Wrapping keeps a pass across the bottom small: moving from 170 degrees to -170 degrees
        // is a turn of 20 degrees, not -340.
        if (turn > kPi)
            turn -= 2.0 * kPi;
        else if (turn < -kPi)
            turn += 2.0 * kPi;
        value_ = clampUnit(value_ + turn / kTravel);
        break;
    }
    }
    last_ = where;
    return value_;
}

float wheelStepValue(float value, float distance, float step, long buttons) {
    const double scale = (buttons & kShift) != 0 ? 0.1 : 1.0;
    return clampUnit(clampUnit(value) + static_cast<double>(distance) * step * scale);
}

bool arrowKeyValue(float value, unsigned char virtualKey, unsigned char modifiers, float step,
                   float& result) {
    float direction = 0.0f;
    if (virtualKey == VKEY_UP || virtualKey == VKEY_RIGHT)
        direction = 1.0f;
    else if (virtualKey == VKEY_DOWN || virtualKey == VKEY_LEFT)
        direction = -1.0f;
    else
        return false;
    result = wheelStepValue(value, direction, step,
                            (modifiers & MODIFIER_SHIFT) != 0 ? long{kShift} : 0L);
    return true;
}

} // namespace VSTGUI
