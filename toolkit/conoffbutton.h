// COnOffButton: a two-state button drawn from a bitmap holding both states,
// the off state in the upper half and the on state in the lower half.
//
// Value 0 draws the upper half; any other value the lower half. A left click
// turns a value whose integer part is not 0 into 0 and any other value into 1,
// as one gesture: begin-edit, the new value, the editor's idle-while-tracking
// pass (so the button shows its new state at once), then the listener, then
// end-edit. Style 0 is the only style: the listener is told after that pass.
#pragma once

#include "toolkit/cview.h"

namespace VSTGUI {

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = 0);

    void draw(CDrawContext* context) override;
    bool onMouseDown(CPoint where, long buttons) override;

    long getStyle() const { return style_; }

private:
    long style_;
};

} // namespace VSTGUI
