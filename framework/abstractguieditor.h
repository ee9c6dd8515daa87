// AbstractGUIEditor: the framework's base of an effect's graphical editor. It
// binds the editor to its effect, keeps the background bitmap that fixes the
// editor's size, builds the editor's frame when the host opens the editor and
// destroys it when the host closes it, and turns the traffic in both
// directions into six hooks that a concrete editor fills in.
//
// - Size: setBackgroundBitmap (called once by the concrete editor's
//   constructor) makes the rectangle top 0, left 0, bottom = the bitmap's
//   height, right = its width, so the host can ask for the size before the
//   first open.
// - Opening builds, in this order: the frame (a child window of the host's
//   window, or an off-screen frame), its background, doFrameSetUp,
//   doControlSetUp, doControlUpdate, the whole frame marked dirty (drawn at the
//   next idle). The host's window is recorded, so isOpen() is true exactly
//   while a frame exists. When the window cannot be made (no display, a window
//   that does not exist, a null handle) open answers false and nothing is left
//   behind: no frame, no hook called, the editor closed. Opening an open editor
//   closes it first.
// - Closing calls doControlCleanUp first (also when the editor is not open),
//   then destroys the frame with every control in it.
// - Traffic: a control's change reaches doValueChanged (this editor is the
//   controls' CControlListener); setParameter reaches doParameterUpdate, which
//   a concrete editor honours only while it is open.
//
// Threads: every operation runs on the thread that sends the editor opcodes
// (the host's user-interface thread, or a thread of the host's own). The
// constructor may run on another thread (the one that constructs the effect),
// before the editor is used.
#pragma once

#include "framework/pluginadapter.h"
#include "toolkit/aeffguieditor.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cview.h"

namespace spl {

class AbstractGUIEditor : public AEffGUIEditor, public VSTGUI::CControlListener {
public:
    // Registers with the effect, which owns the editor from now on.
    explicit AbstractGUIEditor(AbstractAudioEffect* effect);
    ~AbstractGUIEditor() override;

    // effEditOpen: a frame in a new child window of the host's window.
    bool open(void* parentWindow) override;
    // For tests and tools, never for a host: the same opening with an
    // off-screen frame (no window system needed). Answers true.
    bool openOffscreen();
    // effEditClose.
    void close() override;
    // True exactly while a frame exists.
    bool isOpen() override { return frame != nullptr; }

    // Brings the controls of parameter `index` in line with the effect.
    void setParameter(VstInt32 index, float value) override;

    // CControlListener: the value-changed notification goes to doValueChanged;
    // a click with a modifier key is left to the control (0).
    void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;
    long controlModifierClicked(VSTGUI::CDrawContext* context, VSTGUI::CControl* control,
                                long button) override;

protected:
    // Takes over the caller's reference (the editor releases it when destroyed
    // or given another) and sets the rectangle to the bitmap's size, each side
    // cut to 16 bits.
    void setBackgroundBitmap(VSTGUI::CBitmap* bitmap);

    // The concrete editor's hooks; see the banner for when each is called.
    // Settings that concern the whole window.
    virtual void doFrameSetUp(VSTGUI::CFrame* frame) = 0;
    // Releases what the editor holds besides the frame's views (frame and
    // controls still exist when the editor is open).
    virtual void doControlCleanUp() = 0;
    // Creates the controls and adds them to the frame.
    virtual void doControlSetUp(VSTGUI::CFrame* frame) = 0;
    // Brings the controls of parameter `index` in line with the effect.
    virtual void doParameterUpdate(VstInt32 index, float value) = 0;
    // Passes a control's new value to the effect.
    virtual void doValueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) = 0;
    // Brings every control in line with the effect's parameters.
    virtual void doControlUpdate() = 0;

    AbstractAudioEffect* getAudioEffect() const { return audioEffect; }

    VSTGUI::CBitmap* backgroundBitmap = nullptr;

private:
    // Gives the new frame its background and runs the opening hooks; on a
    // failure the editor is left closed.
    void build(std::unique_ptr<VSTGUI::CFrame> newFrame, void* parentWindow);
    VSTGUI::CRect frameRect() const;

    AbstractAudioEffect* audioEffect;
};

} // namespace spl
