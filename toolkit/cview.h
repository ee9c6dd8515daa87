// CView, CControl and CControlListener: the views a frame holds.
//
// Threads: everything in the toolkit runs on the host's user-interface thread
// (the thread that sends the editor opcodes); nothing in it locks, and no
// toolkit object may be touched from another thread. That is said here once
// for all toolkit headers.
//
// Mouse events carry the buttons and modifier keys held (toolkit/events.h);
// positions are frame coordinates.
#pragma once

#include "host/aeffect.h"
#include "toolkit/cbitmap.h"
#include "toolkit/events.h"
#include "toolkit/geometry.h"

namespace VSTGUI {

class CControl;
class CDrawContext;
class CFrame;

// Clamps a control value to 0..1; not-a-number becomes 0.
inline float clampUnit(float value) {
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// CView: a rectangle of the frame that draws itself and may take input.
// Flags: transparent (drawn over the frame's background without a fill of its
// own), dirty (redrawn at the next frame idle), mouse enabled (receives mouse
// and wheel events). A view belongs to the frame it is added to, which sets
// getFrame() and destroys the view with itself.
class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    const CRect& getViewSize() const { return size_; }
    CFrame* getFrame() const { return frame_; }

    void setTransparency(bool transparent) { transparent_ = transparent; }
    bool getTransparency() const { return transparent_; }
    void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool getMouseEnabled() const { return mouseEnabled_; }

    // Marks the view for redrawing at the next frame idle (or clears the mark;
    // the frame clears it just before it draws the view).
    virtual void setDirty(bool dirty = true) { dirty_ = dirty; }
    virtual bool isDirty() const { return dirty_; }

    // Draws the view into the context, within the context's clip.
    virtual void draw(CDrawContext* context) = 0;

    // Mouse: onMouseDown answers true when the view tracks the pointer from now
    // on; the frame then sends it every move and the release (or, when the
    // tracking is cut short, onMouseCancelled) wherever the pointer goes.
    virtual bool onMouseDown(CPoint /*where*/, long /*buttons*/) { return false; }
    virtual void onMouseMoved(CPoint /*where*/, long /*buttons*/) {}
    virtual void onMouseUp(CPoint /*where*/, long /*buttons*/) {}
    virtual void onMouseCancelled() {}
    // True when the view used the wheel movement.
    virtual bool onWheel(CPoint /*where*/, float /*distance*/, long /*buttons*/) { return false; }
    // Keys reach the view that has the frame's focus; true when used.
    virtual bool onKeyDown(const VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(const VstKeyCode& /*key*/) { return false; }
    // Whether a click on the view gives it the keyboard focus.
    virtual bool wantsFocus() const { return false; }

private:
    friend class CFrame;

    CRect size_;
    CFrame* frame_ = nullptr;
    bool transparent_ = false;
    bool dirty_ = false;
    bool mouseEnabled_ = true;
};

// CControlListener: told about the user's changes of a control. In this order:
// valueChanged (the draw context may be null; the toolkit passes null) and
// controlModifierClicked, asked when a control is clicked with a modifier
// key: a non-zero answer means the listener handled the click and the control
// does nothing with it.
class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    virtual long controlModifierClicked(CDrawContext* /*context*/, CControl* /*control*/,
                                        long /*button*/) {
        return 0;
    }
};

// CControl: a view with a value in 0..1 that the user can change.
//
// - The value that the program sets is stored as given; the controls draw any
//   value sensibly. Values that the user's gestures produce are clamped to
//   0..1 (a value that is not a number counts as 0).
// - "Last drawn": the value the control showed at its last drawing. The control
//   is dirty while its value differs from it, and setting a value that differs
//   from the current one marks it dirty until it is drawn, so a new value is
//   redrawn at the next frame idle and reported even when a gesture brings it
//   back to the value last drawn before the idle.
// - Listener: told after a gesture changed the value, only when the value
//   differs from the one last drawn or the control is marked dirty.
// - Every gesture (drag, wheel step, key step, reset to the default, click) is
//   bracketed by the frame's beginEdit and endEdit for the control's tag.
// - The control holds a reference to its bitmap for its whole life.
class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background);

    // A new value marks the control dirty until it is drawn.
    virtual void setValue(float value);
    float getValue() const { return value_; }
    void setDefaultValue(float value) { defaultValue_ = value; }
    float getDefaultValue() const { return defaultValue_; }
    void setWheelInc(float step) { wheelInc_ = step; }
    float getWheelInc() const { return wheelInc_; }
    void setTag(long tag) { tag_ = tag; }
    long getTag() const { return tag_; }
    void setListener(CControlListener* listener) { listener_ = listener; }
    CControlListener* getListener() const { return listener_; }
    CBitmap* getBackground() const { return background_.get(); }

    void setDirty(bool dirty = true) override;
    bool isDirty() const override;
    bool wantsFocus() const override { return true; }

protected:
    // The frame's beginEdit / endEdit for this control's tag.
    void beginEdit();
    void endEdit();
    // Tells the listener under the rule above.
    void reportValue();
    // True when the listener took a click made with a modifier key.
    bool listenerTookModifierClick(long buttons);

private:
    CControlListener* listener_;
    long tag_;
    SharedBitmap background_;
    float value_ = 0.0f;
    float lastDrawnValue_ = 0.0f;
    float defaultValue_ = 0.5f;
    float wheelInc_ = 0.1f;
};

} // namespace VSTGUI
