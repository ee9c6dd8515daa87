/*
 * Draws the meter: the constructor keeps the lit bitmap as the control's background and the unlit
 * one in offBitmap_, and draw turns the decaying shown level into lit segments and then pixels
 * through litWidth.
 */
#include "toolkit/cvumeter.h"

#include "toolkit/cdrawcontext.h"

#include <algorithm>

namespace VSTGUI {

CVuMeter::CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, long nbLed)
    : CControl(size, nullptr, 0, onBitmap)
    , offBitmap_(offBitmap)
    , nbLed_(nbLed) {
    setMouseEnabled(false);
}

int CVuMeter::litWidth(int litSegments) const {
    const CBitmap* onBitmap = getBackground();
    if (onBitmap == nullptr || nbLed_ < 1)
        return 0;
    // n / nbLed × width in whole numbers, so that 5 of 14 over 168 pixels is 60.
    return static_cast<int>(static_cast<long long>(litSegments) * onBitmap->getWidth() / nbLed_);
}

void CVuMeter::draw(CDrawContext* context) {
    const float value = clampUnit(getValue());
    // With value 0.3, shown 0.7 and decay 0.1, shown becomes 0.6; for 14 segments that lights 8,
    // which is 96 pixels of 168.
    shown_ = std::max(value, shown_ - decay_);
    const int litSegments = static_cast<int>(static_cast<float>(nbLed_) * shown_ + 0.5f);
    const int width = litWidth(litSegments);
    const CRect& size = getViewSize();
    if (offBitmap_)
        offBitmap_->draw(context, CRect(size.left + width, size.top, size.right, size.bottom),
                         CPoint(width, 0));
    if (CBitmap* onBitmap = getBackground())
        onBitmap->draw(context, CRect(size.left, size.top, size.left + width, size.bottom),
                       CPoint(0, 0));
    if (shown_ != value)
        setDirty(true);
}

} // namespace VSTGUI
