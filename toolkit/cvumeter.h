// CVuMeter: a horizontal level meter of `nbLed` segments, drawn from a lit
// and an unlit bitmap of the meter's size.
//
// At each drawing the value is first held within 0..1, then the level shown
// becomes the larger of the value and the level shown before minus the decay
// step; n = integer part of (nbLed × shown + 0.5) segments are lit, which is
// w = integer part of (n / nbLed × lit-bitmap width) pixels from the left
// (12 n pixels for 14 segments over 168 pixels). The lit bitmap is drawn from
// the left edge to w, the unlit one from w to the right edge (taken from the
// same place of the unlit bitmap). While the level shown differs from the
// value the meter stays dirty, so a falling level steps down by the decay at
// every frame idle and a rising one is shown at once.
//
// The meter only shows: it has no listener and takes no input.
#pragma once

#include "toolkit/cview.h"

namespace VSTGUI {

class CVuMeter : public CControl {
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, long nbLed);

    void setDecreaseStepValue(float step) { decay_ = step; }
    float getDecreaseStepValue() const { return decay_; }
    float getShownLevel() const { return shown_; }

    void draw(CDrawContext* context) override;
    bool wantsFocus() const override { return false; }

    // The lit width for `litSegments` segments.
    int litWidth(int litSegments) const;

private:
    SharedBitmap offBitmap_;
    long nbLed_;
    float decay_ = 0.1f;
    float shown_ = 0.0f;
};

} // namespace VSTGUI
