// QuenbyLimiterVSTEditor: the limiter's editor, a 640 × 160 window with the
// background panel, a knob for InGain and one for Ceiling with the value text
// above each, an on/off button for HardLimit and a 14-segment meter of the
// limiter's gain reduction from 0 to 18 dB.
//
// Data moves three ways:
// - control -> effect: a knob turned or the button clicked sets the effect's
//   parameter directly (setParameter, never setParameterAutomated: the host
//   hears of the gesture only through the begin-edit / end-edit pair the
//   control sends around it), and the control and its text are set to what
//   the effect then reports;
// - effect -> controls: when the editor opens, and in every idle while it is
//   open: a parameter whose value differs from what its control shows (the
//   host automated it, its own parameter view set it, a session was recalled)
//   is shown, without any call back to the host. A parameter under the user's
//   gesture (between its begin-edit and end-edit) is left to the user;
// - limiter -> meter: in idle, at most once every 51 ms, the effect's latest
//   gain reduction factor r becomes |20 log10 r| dB held within 0..18 dB
//   (r above 1 counts as 1, r at or below 0 as 0.001) and the meter shows
//   that over 18 dB.
// The button is lit exactly when the effect's HardLimit entry is "enable"
// (only a host value of 1.0 selects it; 0.7 selects "disable").
//
// The controls belong to the frame: the six control fields are valid only
// while the editor is open, and each opening makes them anew, from freshly
// loaded bitmaps. The background is loaded once, by the constructor.
//
// Threads: the editor's thread (AbstractGUIEditor); the meter reads the
// reduction that the audio thread writes (an atomic of the limiter).
#pragma once

#include "framework/abstractguieditor.h"
#include "toolkit/vstgui.h"

#include <cstdint>
#include <string>

class QuenbyLimiterVST;

class QuenbyLimiterVSTEditor : public spl::AbstractGUIEditor {
public:
    // The meter is recomputed when more than this has passed since it last was.
    static constexpr uint32_t kMeterIntervalMs = 50;

    // Registers with the effect and loads the background; no control exists yet.
    explicit QuenbyLimiterVSTEditor(QuenbyLimiterVST* effect);

    // Follows the host's parameter changes, feeds the meter when it is due,
    // then redraws what is dirty.
    void idle() override;

    // The parameter's display text, a space and its label ("-3.5 dB").
    std::string getParameterText(VstInt32 index);

    // The effect's beginEdit / endEdit, noting which parameters are under a
    // gesture.
    void beginEdit(VstInt32 index) override;
    void endEdit(VstInt32 index) override;

protected:
    void doFrameSetUp(VSTGUI::CFrame* frame) override;
    void doControlCleanUp() override;
    void doControlSetUp(VSTGUI::CFrame* frame) override;
    void doParameterUpdate(VstInt32 index, float value) override;
    void doValueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;
    void doControlUpdate() override;

    // The smallest gain factor of the limiter's latest pass (the effect's
    // getMaxReduction). A seam for tests and tools that show a chosen reduction.
    virtual double readMaxReduction();

    VSTGUI::CAnimKnob* inGainKnob = nullptr;
    VSTGUI::CAnimKnob* ceilingKnob = nullptr;
    VSTGUI::CTextLabel* inGainText = nullptr;
    VSTGUI::CTextLabel* ceilingText = nullptr;
    VSTGUI::COnOffButton* hardLimitButton = nullptr;
    VSTGUI::CVuMeter* reductionMeter = nullptr;
    uint32_t lastMeterUpdate = 0;

private:
    QuenbyLimiterVST& limiter() const;
    // True when the effect's HardLimit entry is "enable".
    bool hardLimitSelected() const;
    // Shows every parameter whose control shows something else.
    void followHost();
    // Sets the meter from the limiter's reduction when it is due.
    void updateMeter();

    // Bit i set: parameter i is under the user's gesture.
    unsigned editing = 0;
};
