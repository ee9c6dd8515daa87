// CKnob: a control turned by dragging, the wheel and the arrow keys; and
// CAnimKnob, the knob drawn as one frame of a vertical strip of images.
//
// CKnob runs the gestures of knobgesture.h on the frame's events:
// - a left press starts a drag in the process-wide knob mode (read from the
//   frame at the press); moves change the value; the release ends the drag;
// - a left click with Control and no other modifier sets the default value;
// - the wheel adds distance × wheel step (a tenth with Shift) to the value;
// - with the keyboard focus (a click gives it), up and right add the wheel
//   step and down and left subtract it (a tenth with Shift).
// A click with a modifier key is first offered to the listener
// (controlModifierClicked). Each gesture is one begin-edit / end-edit pair
// (a drag from press to release; wheel and keys are not taken during a drag,
// so pairs never nest), and the listener hears of every change (CControl's
// rule).
#pragma once

#include "toolkit/cview.h"
#include "toolkit/knobgesture.h"

#include <optional>

namespace VSTGUI {

class CKnob : public CControl {
public:
    using CControl::CControl;

    bool onMouseDown(CPoint where, long buttons) override;
    void onMouseMoved(CPoint where, long buttons) override;
    void onMouseUp(CPoint where, long buttons) override;
    void onMouseCancelled() override;
    bool onWheel(CPoint where, float distance, long buttons) override;
    bool onKeyDown(const VstKeyCode& key) override;
    bool onKeyUp(const VstKeyCode& key) override;

    bool isDragging() const { return drag_.has_value(); }

private:
    // Sets a value the user made and tells the listener.
    void takeValue(float value);

    std::optional<KnobDrag> drag_;
};

// CAnimKnob: the bitmap is a strip of `subPixmaps` images of
// `heightOfOneImage` pixels stacked from top to bottom, starting at `offset`
// of the bitmap. For a value v >= 0 the image drawn is the one whose top lies
// at the largest multiple of the image height not above
// y = integer part of (v × (subPixmaps − 1) × heightOfOneImage), the product
// taken in double precision from the single-precision value; a negative value
// (or not a number) draws the first image, a value above 1 the last. So 0.5
// draws image 100 of 201, and the float nearest 3/200 (just below 0.015)
// draws image 2. The image is composited over the frame's background.
class CAnimKnob : public CKnob {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
              int heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;

    // The top of the image drawn for `value`, in pixels below the strip's start.
    int imageTopFor(float value) const;

private:
    long subPixmaps_;
    int heightOfOneImage_;
    CPoint offset_;
};

} // namespace VSTGUI
