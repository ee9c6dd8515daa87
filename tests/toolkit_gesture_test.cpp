// The controls' gestures through the frame's event entry points, with an
// editor and an effect that record what reaches the host and the listener.
#include "toolkit/knobgesture.h"
#include "toolkit/x11/x11input.h"
#include "toolkit_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace toolkit_test {
namespace {

// A knob of the editor's size and place, in an off-screen frame of an editor
// whose effect records the host calls; knob mode linear unless a test says.
class KnobGestures : public ::testing::Test {
protected:
    void SetUp() override {
        // The call log and the idle hook are static and shared by all tests, so each test starts
        // by emptying them.
        calls().clear();
        onMasterIdle() = nullptr;
        effect = std::make_unique<FakeEffect>();
        editor = new OffscreenEditor(effect.get()); // owned by the effect
        // The knob mode is set on the editor; TearDown sets circular mode back after each test.
        editor->setKnobMode(kLinearMode);
        frame = editor->openOffscreen();
        // 201 bands of 70 rows by 70 pixels, one per knob image, matching the knob's 201 images of
        // height 70.
        CBitmap* strip = bandedBitmap(70, 201, 70);
        // The knob is 70 by 70 with its centre at (135, 70), and tag 7 is what its begin and end
        // edits carry.
        knob = frame->addView(
            std::make_unique<CAnimKnob>(CRect(100, 35, 170, 105), &listener, 7, 201, 70, strip));
        // This drops the test's own reference to the strip; the knob draws from it afterwards.
        strip->forget();
        // Control-click sets 0 and each wheel step moves by 0.1; the tests below rely on both.
        knob->setDefaultValue(0.0f);
        knob->setWheelInc(0.1f);
        // Drawing once here matters because the listener is told only of values not yet drawn.
        frame->idle();
    }
    void TearDown() override { editor->setKnobMode(kCircularMode); }

    // Press at `from`, move to each point in turn, release at the last.
    void drag(CPoint from, std::initializer_list<std::pair<CPoint, long>> moves, long buttons = 0) {
        // The press carries the left button plus any modifiers; each move carries the left button
        // plus that move's modifiers, and the release carries the last modifiers without the
        // button.
        frame->onMouseDown(from, kLButton | buttons);
        CPoint last = from;
        long lastButtons = buttons;
        for (const auto& [where, held] : moves) {
            frame->onMouseMoved(where, kLButton | held);
            last = where;
            lastButtons = held;
        }
        frame->onMouseUp(last, lastButtons);
    }
    // The calls, without the value reports in between.
    std::vector<std::string> edits() const {
        // Value reports are dropped, so a single gesture reads as "begin 7", "end 7".
        std::vector<std::string> result;
        for (const Call& call : calls())
            if (call.what != "changed")
                result.push_back(call.what + " " + std::to_string(call.tag));
        return result;
    }
    float lastReported() const {
        // The newest value report wins; -1 lies outside the knob's range and so marks that none
        // came.
        for (auto it = calls().rbegin(); it != calls().rend(); ++it)
            if (it->what == "changed")
                return it->value;
        return -1.0f;
    }

    std::unique_ptr<FakeEffect> effect;
    OffscreenEditor* editor = nullptr;
    CFrame* frame = nullptr;
    RecordingListener listener;
    CAnimKnob* knob = nullptr;
};

// Every gesture must open and close exactly one edit for tag 7.
const std::vector<std::string> kOneGesture = {"begin 7", "end 7"};

TEST_F(KnobGestures, LinearDragCoversTheRangeIn200PixelsOr300WithShift) {
    struct Case {
        const char* name;
        CPoint to;
        long held;
        float expected;
    };
    const CPoint start(130, 70);
    // 200 pixels span the range: up 100 adds 0.5 to 0.25, giving 0.75; right 50 counts as up 50
    // (0.5); up 40 and left 20 give 0.25 + 0.2 - 0.1 = 0.35; with Shift, up 150 over 300 pixels
    // adds 0.5.
    const Case cases[] = {
        {"up 100", {130, -30}, 0, 0.75f},
        {"right 50", {180, 70}, 0, 0.5f},
        {"up 40 and left 20", {110, 30}, 0, 0.35f},
        {"down 100: clamped at 0", {130, 170}, 0, 0.0f},
        {"up 300: clamped at 1", {130, -230}, 0, 1.0f},
        {"up 150 with Shift", {130, -80}, kShift, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting, drawing and clearing the log before each case leaves only that drag's calls to
        // check.
        knob->setValue(0.25f);
        frame->idle();
        calls().clear();
        drag(start, {{c.to, c.held}}, c.held);
        EXPECT_FLOAT_EQ(knob->getValue(), c.expected);
        EXPECT_FLOAT_EQ(lastReported(), c.expected);
        EXPECT_EQ(edits(), kOneGesture);
        EXPECT_FALSE(knob->isDragging());
    }
}

TEST_F(KnobGestures, ShiftPressedOrReleasedMidDragKeepsTheValueContinuous) {
    // Each move is scaled from where the value stands, so the value never jumps when the scale
    // switches: up 60 over 200 gives 0.55, up 30 over 300 gives 0.65, up 20 over 200 gives 0.75.
    knob->setValue(0.25f);
    frame->onMouseDown(CPoint(130, 70), kLButton);
    frame->onMouseMoved(CPoint(130, 10), kLButton); // up 60: 0.55
    EXPECT_FLOAT_EQ(knob->getValue(), 0.55f);
    frame->onMouseMoved(CPoint(130, 10), kLButton | kShift); // Shift pressed, no move
    EXPECT_FLOAT_EQ(knob->getValue(), 0.55f);
    frame->onMouseMoved(CPoint(130, -20), kLButton | kShift); // up 30 at 300 px
    EXPECT_FLOAT_EQ(knob->getValue(), 0.65f);
    frame->onMouseMoved(CPoint(130, -40), kLButton); // Shift released, up 20 at 200 px
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    frame->onMouseUp(CPoint(130, -40), 0);
    EXPECT_EQ(edits(), kOneGesture);
}

TEST_F(KnobGestures, AltAtThePressDragsCircularlyAroundTheCentre) {
    // The knob's centre is (135, 70); its travel runs from lower left over the
    // top to lower right.
    knob->setValue(0.1f);
    // With Alt at the press the value jumps to the pointer's angle, and straight up is the middle
    // of the travel, 0.5.
    frame->onMouseDown(CPoint(135, 40), kLButton | kAlt); // straight up
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    frame->onMouseMoved(CPoint(165, 70), kLButton); // right: 90 of 270 degrees past the top
    // 90 of 270 degrees is a third of the range: 0.5 + 1/3 = 5/6.
    EXPECT_NEAR(knob->getValue(), 5.0f / 6.0f, 1e-6);
    frame->onMouseMoved(CPoint(165, 100), kLButton); // lower right: the end
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // In the gap below the travel the value stays at the end it reached instead of crossing over
    // to the start.
    frame->onMouseMoved(CPoint(130, 110), kLButton); // the gap below: stays at the end
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    frame->onMouseMoved(CPoint(105, 100), kLButton); // lower left: the start
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f);
    frame->onMouseUp(CPoint(105, 100), 0);
    EXPECT_EQ(edits(), kOneGesture);
}

TEST_F(KnobGestures, TheKnobModeIsReadAtTheStartOfEachDrag) {
    knob->setValue(0.1f);
    editor->setKnobMode(kCircularMode);
    // A press with no moves is enough, since circular mode jumps to the pointer at once.
    drag(CPoint(135, 40), {}); // circular: jumps to the pointer, straight up
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);

    editor->setKnobMode(kRelativCircularMode);
    // From 0.5, the quarter turn adds 90 / 270 of the range without any jump at the press.
    drag(CPoint(135, 40), {{CPoint(165, 70), 0}}); // no jump; a quarter turn adds 1/3
    EXPECT_NEAR(knob->getValue(), 0.5f + 1.0f / 3.0f, 1e-6);

    editor->setKnobMode(kCircularMode);
    knob->setValue(0.25f);
    // Up 100 over 200 pixels adds 0.5 to 0.25, so this drag was linear.
    drag(CPoint(130, 70), {{CPoint(130, -30), 0}}, kAlt); // Alt in a circular mode: linear
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
}

TEST_F(KnobGestures, ControlClickSetsTheDefaultValueAndReportsIt) {
    knob->setValue(0.7f);
    // Control alone is a default-value click: one edit that reports 0, and the listener is asked
    // first with the full button state.
    frame->onMouseDown(CPoint(130, 70), kLButton | kControl);
    frame->onMouseUp(CPoint(130, 70), 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f);
    EXPECT_EQ(calls(), (std::vector<Call>{{"begin", 7}, {"changed", 7, 0.0f}, {"end", 7}}));
    EXPECT_EQ(listener.modifierClicks, std::vector<long>{kLButton | kControl});

    // With another modifier besides Control it is an ordinary (fine) drag.
    calls().clear();
    knob->setValue(0.7f);
    // Up 30 over 300 pixels adds 0.1, giving 0.8.
    drag(CPoint(130, 70), {{CPoint(130, 40), kControl | kShift}}, kControl | kShift);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.8f);
}

TEST_F(KnobGestures, AModifierClickTheListenerTakesIsLeftToIt) {
    // When the listener answers 1 for the modifier click, the knob leaves the value alone and
    // sends no edit at all.
    listener.takeModifierClicks = true;
    knob->setValue(0.7f);
    drag(CPoint(130, 70), {{CPoint(130, 0), kControl}}, kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.7f);
    EXPECT_TRUE(calls().empty());
}

TEST_F(KnobGestures, WheelStepsByTheWheelIncrementAndATenthWithShift) {
    struct Case {
        float distance;
        long held;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0, 0.6f}, {-2.0f, 0, 0.3f}, {1.0f, kShift, 0.51f}, {9.0f, 0, 1.0f}, {-9.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        knob->setValue(0.5f);
        calls().clear();
        // (120, 50) lies on the knob; true means the wheel event was handled.
        EXPECT_TRUE(frame->onWheel(CPoint(120, 50), c.distance, c.held));
        EXPECT_FLOAT_EQ(knob->getValue(), c.expected) << c.distance;
        EXPECT_EQ(edits(), kOneGesture);
    }
    EXPECT_FALSE(frame->onWheel(CPoint(5, 5), 1.0f, 0)) << "no view under the pointer";
}

TEST_F(KnobGestures, ArrowKeysStepTheFocusedKnob) {
    VstKeyCode up{0, VKEY_UP, 0};
    EXPECT_EQ(frame->onKeyDown(up), 0) << "no focus before a click";

    knob->setValue(0.5f);
    // An empty move list is a click: press and release where the pointer stands.
    drag(CPoint(130, 70), {}); // a click gives the focus
    ASSERT_EQ(frame->getFocusView(), knob);
    struct Case {
        unsigned char virt;
        unsigned char modifier;
        float expected;
    };
    const Case cases[] = {
        {VKEY_UP, 0, 0.6f},
        {VKEY_RIGHT, 0, 0.6f},
        {VKEY_DOWN, 0, 0.4f},
        {VKEY_LEFT, MODIFIER_SHIFT, 0.49f},
    };
    for (const Case& c : cases) {
        knob->setValue(0.5f);
        calls().clear();
        VstKeyCode key{0, c.virt, c.modifier};
        // Both key down and key up are taken, and together they make one edit.
        EXPECT_EQ(frame->onKeyDown(key), 1);
        EXPECT_EQ(frame->onKeyUp(key), 1);
        EXPECT_FLOAT_EQ(knob->getValue(), c.expected);
        EXPECT_EQ(edits(), kOneGesture);
    }
    VstKeyCode letter{'a', 0, 0};
    // Even with the focus, a plain character is not handled by the knob.
    EXPECT_EQ(frame->onKeyDown(letter), 0);

    frame->onMouseDown(CPoint(5, 5), kLButton); // a click on no view takes the focus away
    EXPECT_EQ(frame->onKeyDown(up), 0);
}

TEST_F(KnobGestures, TheListenerHearsOnlyOfValuesNotYetDrawnOrOfADirtyKnob) {
    knob->setValue(1.0f);
    frame->idle(); // 1.0 drawn
    calls().clear();
    // The step is clamped at 1.0, which was already drawn, so the edit opens and closes with no
    // value report.
    frame->onWheel(CPoint(120, 50), 1.0f, 0); // stays 1.0
    EXPECT_EQ(calls(), (std::vector<Call>{{"begin", 7}, {"end", 7}}));

    // Marking the knob dirty makes the same unchanged 1.0 reported again.
    knob->setDirty();
    calls().clear();
    frame->onWheel(CPoint(120, 50), 1.0f, 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{"begin", 7}, {"changed", 7, 1.0f}, {"end", 7}}));
}

TEST_F(KnobGestures, OtherButtonsAndTheWheelDuringADragNeitherEndNorNestIt) {
    knob->setValue(0.25f);
    frame->onMouseDown(CPoint(130, 70), kLButton);
    // A second press while dragging neither ends the drag nor starts another edit.
    frame->onMouseDown(CPoint(130, 70), kLButton | kRButton);
    // The left button is still held in this state, so the drag goes on.
    frame->onMouseUp(CPoint(130, 50), kLButton); // the right button let go
    // The wheel is refused during the drag and does not change the value.
    EXPECT_FALSE(frame->onWheel(CPoint(130, 50), 1.0f, kLButton));
    EXPECT_TRUE(knob->isDragging());
    // The release at -30 is 100 pixels above the press, giving 0.25 + 0.5 = 0.75.
    frame->onMouseUp(CPoint(130, -30), 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    EXPECT_EQ(edits(), kOneGesture);
}

TEST_F(KnobGestures, ADragCutShortStillEndsItsEdit) {
    frame->onMouseDown(CPoint(130, 70), kLButton);
    // Losing the focus mid-drag sends the end of the edit at once.
    frame->onFocusChanged(false);
    EXPECT_EQ(edits(), kOneGesture);
    frame->onMouseUp(CPoint(130, 70), 0); // nothing more

    calls().clear();
    frame->onMouseDown(CPoint(130, 70), kLButton);
    // Closing the frame mid-drag likewise sends the end, so no edit is left open.
    editor->closeFrame();
    EXPECT_EQ(edits(), kOneGesture);
}

TEST(COnOffButtonGesture, AClickTogglesTellsTheListenerAfterTheIdlePassWithinOneEdit) {
    struct Case {
        float before;
        float after;
    };
    // In these cases any value below 1 turns the button on, and 1 or more turns it off.
    const Case cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}, {2.5f, 0.0f}};
    FakeClock clock(1000);
    auto effect = std::make_unique<FakeEffect>();
    auto* editor = new OffscreenEditor(effect.get());
    CFrame* frame = editor->openOffscreen();
    RecordingListener listener;
    // Two bands of 50 rows, 80 pixels wide: band 0 is drawn when off and band 1 when on.
    CBitmap* halves = bandedBitmap(80, 2, 50);
    auto* button = frame->addView(
        std::make_unique<COnOffButton>(CRect(100, 95, 180, 145), &listener, 2, halves));
    halves->forget();
    int bandSeenAtIdle = -1;
    // The hook reads the button's top left pixel while the host idles, so the band shows which
    // state was drawn at that point.
    onMasterIdle() = [&] { bandSeenAtIdle = bandOf(pixelAt(frame->getBuffer(), 100, 95)); };
    for (const Case& c : cases) {
        button->setValue(c.before);
        frame->idle();
        calls().clear();
        FakeClock::now() += 200; // the idle pass is due
        frame->onMouseDown(CPoint(120, 100), kLButton);
        frame->onMouseUp(CPoint(120, 100), 0);
        EXPECT_EQ(button->getValue(), c.after) << c.before;
        // The order is begin, the idle pass that draws, the value report, then end.
        EXPECT_EQ(calls(), (std::vector<Call>{
                               {"begin", 2}, {"idle", 0}, {"changed", 2, c.after}, {"end", 2}}))
            << c.before;
        EXPECT_EQ(bandSeenAtIdle, c.after == 0.0f ? 0 : 1) << "drawn in the idle pass";
    }
    // The hook is static, so it is cleared before the objects it captures go away.
    onMasterIdle() = nullptr;
}

// --- the gesture arithmetic and the X11 input mapping, by themselves ----------

TEST(KnobDrag, ClampsAndTreatsNotANumberAsZero) {
    // The NaN start value is taken as 0.
    KnobDrag drag(kLinearMode, 0, CPoint(0, 0), CPoint(0, 0),
                  std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(drag.value(), 0.0f);
    // Up 20 pixels in linear mode adds 20 / 200 = 0.1.
    EXPECT_FLOAT_EQ(drag.moveTo(CPoint(0, -20), 0), 0.1f);
    // NaN counts as 0 here too, so one step of 0.1 gives 0.1.
    EXPECT_EQ(wheelStepValue(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.1f, 0), 0.1f);
}

TEST(X11Input, MapsStateButtonsWheelAndKeys) {
    // The X11 state bits for Shift, Control, Mod1 and Button1 map to the toolkit's Shift, Control,
    // Alt and left-button flags.
    EXPECT_EQ(x11::buttonsFromState(0x1 | 0x4 | 0x8 | 0x100), kShift | kControl | kAlt | kLButton);
    EXPECT_EQ(x11::buttonsFromState(0x200 | 0x400), kMButton | kRButton);
    EXPECT_EQ(x11::buttonOf(1), kLButton);
    // Button 4 is a wheel step, not a button, so it maps to no button flag.
    EXPECT_EQ(x11::buttonOf(4), 0);
    EXPECT_EQ(x11::wheelDistanceOf(4), 1.0f);
    EXPECT_EQ(x11::wheelDistanceOf(5), -1.0f);
    // Only buttons 4 and 5 move the wheel, by +1 and -1; button 6 gives no distance.
    EXPECT_EQ(x11::wheelDistanceOf(6), 0.0f);

    struct Case {
        uint32_t keysym;
        uint16_t state;
        VstInt32 character;
        unsigned char virt;
        unsigned char modifier;
    };
    const Case cases[] = {
        {0xff52, 0, 0, VKEY_UP, 0},
        {0xff51, 0x1, 0, VKEY_LEFT, MODIFIER_SHIFT},
        {0xff99, 0, 0, VKEY_DOWN, 0}, // keypad
        {0xff53, 0x4 | 0x8, 0, VKEY_RIGHT, MODIFIER_CONTROL | MODIFIER_ALTERNATE},
        {'a', 0, 'a', 0, 0},
        {0xffe1, 0, 0, 0, 0}, // Shift itself
    };
    for (const Case& c : cases) {
        // Arrow keysyms, including the keypad's, become virtual keys with the state as modifiers;
        // a printable keysym becomes its character; a modifier key alone yields an empty key code.
        const VstKeyCode key = x11::keyCodeOf(c.keysym, c.state);
        EXPECT_EQ(key.character, c.character) << std::hex << c.keysym;
        EXPECT_EQ(key.virt, c.virt) << std::hex << c.keysym;
        EXPECT_EQ(key.modifier, c.modifier) << std::hex << c.keysym;
    }
}

} // namespace
} // namespace toolkit_test
