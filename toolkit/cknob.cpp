/*
 * Turns frame events into knob value changes. A press starts a KnobDrag whose moveTo gives each
 * new value, and the wheel and arrow keys step the value. Each change goes through takeValue to
 * the listener inside one begin-edit / end-edit pair. CAnimKnob maps the value to one image of a
 * vertical strip.
 */
#include "toolkit/cknob.h"

#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VSTGUI {

bool CKnob::onMouseDown(CPoint where, long buttons) {
    // Only a left press counts, and a second press during a drag is refused.
    if ((buttons & kLButton) == 0 || drag_)
        return false;
    if (listenerTookModifierClick(buttons))
        return false;
    // Control alone resets the value. Returning false tells the frame not to track a drag.
    if ((buttons & kModifierMask) == kControl) {
        beginEdit();
        takeValue(getDefaultValue());
        endEdit();
        return false;
    }
    const CRect& size = getViewSize();
    const CPoint centre(size.left + size.width() / 2, size.top + size.height() / 2);
    const int knobMode = getFrame() != nullptr ? getFrame()->getKnobMode() : kCircularMode;
    beginEdit();
    // The drag keeps the mode, buttons, start point, centre and start value, and the value it
    // begins with is applied at once.
    drag_.emplace(knobMode, buttons, where, centre, getValue());
    takeValue(drag_->value());
    return true;
}

void CKnob::onMouseMoved(CPoint where, long buttons) {
    if (drag_)
        takeValue(drag_->moveTo(where, buttons));
}

void CKnob::onMouseUp(CPoint where, long buttons) {
    if (!drag_)
        return;
    // The release position counts as one last move before the edit ends.
    takeValue(drag_->moveTo(where, buttons));
    drag_.reset();
    endEdit();
}

void CKnob::onMouseCancelled() {
    if (!drag_)
        return;
    drag_.reset();
    endEdit();
}

bool CKnob::onWheel(CPoint /*where*/, float distance, long buttons) {
    if (drag_)
        return false; // one gesture at a time
    beginEdit();
    takeValue(wheelStepValue(getValue(), distance, getWheelInc(), buttons));
    endEdit();
    return true;
}

bool CKnob::onKeyDown(const VstKeyCode& key) {
    float value = 0.0f;
    if (drag_ || !arrowKeyValue(getValue(), key.virt, key.modifier, getWheelInc(), value))
        return false;
    beginEdit();
    takeValue(value);
    endEdit();
    return true;
}

bool CKnob::onKeyUp(const VstKeyCode& key) {
    float unused = 0.0f;
    // Claims the same keys that onKeyDown steps with, but leaves the value unchanged.
    return arrowKeyValue(getValue(), key.virt, key.modifier, getWheelInc(), unused);
}

void CKnob::takeValue(float value) {
    setValue(value);
    reportValue();
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                     int heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background)
    , subPixmaps_(subPixmaps)
    , heightOfOneImage_(heightOfOneImage)
    , offset_(offset) {
}

int CAnimKnob::imageTopFor(float value) const {
    // The first image is drawn for an empty strip, a zero image height, or a negative value. NaN
    // also lands here, because !(value >= 0) is true for it.
    if (subPixmaps_ < 1 || heightOfOneImage_ < 1 || !(value >= 0.0f))
        return 0;
    // This is the top of the last image, capped to fit an int. For example, 201 images of 10 px
    // give 2000.
    const double lastTop = std::min(static_cast<double>(subPixmaps_ - 1) * heightOfOneImage_,
                                    static_cast<double>(std::numeric_limits<int>::max()));
    const double y = std::floor(static_cast<double>(value) * lastTop);
    // Values at 1 or above give the last image.
    if (y >= lastTop)
        return static_cast<int>(lastTop);
    // Rounds down to the image boundary. With 201 images of 10 px, v = 0.5 gives y = 1000 and a
    // top of 1000, which is image 100.
    const double image = std::floor(y / heightOfOneImage_);
    return static_cast<int>(image) * heightOfOneImage_;
}

void CAnimKnob::draw(CDrawContext* context) {
    if (CBitmap* bitmap = getBackground())
        bitmap->draw(context, getViewSize(),
                     CPoint(offset_.x, offset_.y + imageTopFor(getValue())));
}

} // namespace VSTGUI
