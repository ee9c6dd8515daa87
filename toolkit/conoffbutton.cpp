#include "toolkit/conoffbutton.h"

#include "toolkit/cdrawcontext.h"
#include "toolkit/cframe.h"

namespace VSTGUI {

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag,
                           CBitmap* background, long style)
    : CControl(size, listener, tag, background)
    , style_(style) {
}

void COnOffButton::draw(CDrawContext* context) {
    CBitmap* bitmap = getBackground();
    if (bitmap == nullptr)
        return;
    const int top = getValue() == 0.0f ? 0 : bitmap->getHeight() / 2;
    bitmap->draw(context, getViewSize(), CPoint(0, top));
}

bool COnOffButton::onMouseDown(CPoint /*where*/, long buttons) {
    if ((buttons & kLButton) == 0 || listenerTookModifierClick(buttons))
        return false;
    const float value = getValue();
    // Truncation toward zero; values beyond the range of long count as "not 0".
    const bool integerPartIsZero = value > -1.0f && value < 1.0f;
    beginEdit();
    setValue(integerPartIsZero ? 1.0f : 0.0f);
    // Decided before the idle pass, which draws the new state and so makes it
    // the value last drawn.
    const bool changed = isDirty();
    if (CFrame* frame = getFrame())
        frame->doIdleStuff();
    if (changed && getListener() != nullptr)
        getListener()->valueChanged(nullptr, this);
    endEdit();
    return false;
}

} // namespace VSTGUI
