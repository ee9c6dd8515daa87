/*
 * Holds the base view state and the control's value. A control counts as dirty when its view flag
 * is set or its value differs from the one last drawn. Edit calls go through the frame to the
 * editor, and the listener hears only of values not yet drawn.
 */
#include "toolkit/cview.h"

#include "toolkit/cframe.h"

#include <cmath>

namespace VSTGUI {

CView::CView(const CRect& size)
    : size_(size) {
}

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size)
    , listener_(listener)
    , tag_(tag)
    , background_(background) {
}

void CControl::setValue(float value) {
    // NaN is never equal to itself, so two NaNs are treated as the same value and do not mark the
    // view dirty.
    const bool same = value == value_ || (std::isnan(value) && std::isnan(value_));
    value_ = value;
    if (!same)
        CView::setDirty(true);
}

void CControl::setDirty(bool dirty) {
    CView::setDirty(dirty);
    // The frame clears the flag just before drawing, so the current value becomes the value last
    // drawn.
    if (!dirty)
        lastDrawnValue_ = value_;
}

bool CControl::isDirty() const {
    // A value that is not a number is never equal to itself; it counts as
    // drawn once it has been drawn.
    const bool drawn =
        value_ == lastDrawnValue_ || (std::isnan(value_) && std::isnan(lastDrawnValue_));
    return CView::isDirty() || !drawn;
}

void CControl::beginEdit() {
    if (CFrame* frame = getFrame())
        frame->beginEdit(tag_);
}

void CControl::endEdit() {
    if (CFrame* frame = getFrame())
        frame->endEdit(tag_);
}

void CControl::reportValue() {
    // Nothing is reported when neither the flag nor the value has changed since the last draw.
    if (listener_ != nullptr && isDirty())
        listener_->valueChanged(nullptr, this);
}

bool CControl::listenerTookModifierClick(long buttons) {
    // A click with no modifier key is never offered to the listener.
    return listener_ != nullptr && (buttons & kModifierMask) != 0 &&
           listener_->controlModifierClicked(nullptr, this, buttons) != 0;
}

} // namespace VSTGUI
