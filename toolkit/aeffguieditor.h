// AEffGUIEditor: the toolkit's editor base: an AEffEditor with a rectangle, a
// frame while open, and the editor's side of the toolkit's services.
//
// - Construction registers the editor with its effect (effect->setEditor, so
//   the effect owns it and the host sees effFlagsHasEditor) and initialises OLE
//   for the calling thread; destruction uninitialises it (only when the
//   initialisation succeeded), destroys a frame still open and detaches the
//   editor from its effect if it is still attached (so an editor whose
//   construction fails half-way is not deleted again by the effect).
// - `rect` is the editor's size as the host asks for it (effEditGetRect); a
//   concrete editor sets it. `frame` exists while the concrete editor has it
//   open; the base creates none.
// - The knob mode that effSetEditKnobMode sets is process-wide: every knob of
//   every editor in the library reads it when a drag starts (atomic, relaxed).
// - Idle-while-tracking (doIdleStuff), which a control calls while it handles
//   a gesture so that the editor and the host keep being served:
//     1. read the millisecond tick; when it is before the scheduled tick, sleep
//        4 ms and add 4 to the reading; when the reading is still more than
//        50 ms before the schedule, stop;
//     2. idle() (the concrete editor's);
//     3. let the frame show what the window system asked to be shown again;
//     4. schedule the next pass at the reading + 100 ms;
//     5. call the host's idle (the effect's masterIdle) with
//        isInsideIdleWhileTracking() true; idle() does not redraw meanwhile.
//   Ticks are compared by their difference, so the schedule survives the
//   wrap of the 32-bit millisecond count.
//
// Threads: the host's user-interface thread (constructed on the thread that
// constructs the effect; OLE state belongs to the constructing thread).
#pragma once

#include "host/aeffeditor.h"
#include "toolkit/cframe.h"

#include <cstdint>
#include <memory>

class AudioEffect;
class AudioEffectX;

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // Stores the address of the editor's rectangle; true.
    bool getRect(ERect** rect) override;
    // Unless inside idle-while-tracking, the frame (if any) takes its events
    // and redraws what is dirty.
    void idle() override;
    // Hand the key to the frame; true only when the frame used it.
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    // Hands the wheel to the frame at the last pointer position; false without
    // a frame.
    bool onWheel(float distance) override;
    // Stores the process-wide knob mode; true.
    bool setKnobMode(VstInt32 mode) override;

    // A parameter changed; nothing here.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    // The effect's beginEdit / endEdit (audioMasterBeginEdit / EndEdit).
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);
    // Idle-while-tracking; see above.
    virtual void doIdleStuff();

    static int getKnobMode();

    VSTGUI::CFrame* getFrame() const { return frame.get(); }
    bool isInsideIdleWhileTracking() const { return insideIdleWhileTracking; }

protected:
    ERect rect{};
    // The tick before which the next idle-while-tracking pass is not due.
    uint32_t nextIdleTick;
    bool insideIdleWhileTracking = false;
    std::unique_ptr<VSTGUI::CFrame> frame;

private:
    AudioEffectX* effectX;
    bool oleInitialised;
};
