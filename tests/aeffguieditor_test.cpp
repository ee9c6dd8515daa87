// The toolkit's editor base: registration, the rectangle, the knob mode, the
// frame's services and the idle-while-tracking schedule.
#include "toolkit_fixtures.h"

#include <gtest/gtest.h>

#include <new>

namespace toolkit_test {
namespace {

class CountingView : public CView {
public:
    using CView::CView;
    void draw(CDrawContext*) override { ++draws; }
    int draws = 0;
};

class EditorBase : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        onMasterIdle() = nullptr;
    }
    void TearDown() override { onMasterIdle() = nullptr; }
};

TEST_F(EditorBase, RegistersWithItsEffectAndAnswersWithoutAFrame) {
    FakeClock clock(500);
    FakeEffect effect;
    auto* editor = new OffscreenEditor(&effect, CRect(0, 0, 640, 160));
    EXPECT_EQ(effect.getEditor(), editor);
    EXPECT_NE(effect.getAeffect()->flags & effFlagsHasEditor, 0);

    ERect* rect = nullptr;
    EXPECT_TRUE(editor->getRect(&rect));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 160);
    EXPECT_EQ(rect->right, 640);

    VstKeyCode key{0, VKEY_UP, 0};
    EXPECT_FALSE(editor->onKeyDown(key));
    EXPECT_FALSE(editor->onKeyUp(key));
    EXPECT_FALSE(editor->onWheel(1.0f));
    editor->idle(); // no frame: nothing

    EXPECT_TRUE(editor->setKnobMode(kLinearMode));
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), kLinearMode);
    EXPECT_TRUE(editor->setKnobMode(kCircularMode));

    editor->beginEdit(2);
    editor->endEdit(2);
    EXPECT_EQ(calls(), (std::vector<Call>{{"begin", 2}, {"end", 2}}));
}

TEST_F(EditorBase, WheelAndKeysReachTheFrameAtTheLastPointerPosition) {
    FakeEffect effect;
    auto* editor = new OffscreenEditor(&effect);
    CFrame* frame = editor->openOffscreen();
    RecordingListener listener;
    auto* knob = frame->addView(
        std::make_unique<CAnimKnob>(CRect(10, 10, 50, 50), &listener, 1, 1, 40, nullptr));
    knob->setValue(0.5f);
    frame->onMouseMoved(CPoint(100, 100), 0);
    EXPECT_FALSE(editor->onWheel(1.0f)) << "the pointer is off the knob";
    frame->onMouseMoved(CPoint(20, 20), 0);
    EXPECT_TRUE(editor->onWheel(1.0f));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);

    editor->setKnobMode(kLinearMode); // a click without a move leaves the value
    frame->onMouseDown(CPoint(20, 20), kLButton);
    frame->onMouseUp(CPoint(20, 20), 0);
    editor->setKnobMode(kCircularMode);
    VstKeyCode down{0, VKEY_DOWN, 0};
    EXPECT_TRUE(editor->onKeyDown(down));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
}

TEST_F(EditorBase, IdleWhileTrackingKeepsItsScheduleAndCallsTheHostWithTheFlagSet) {
    FakeClock clock(1000);
    FakeEffect effect;
    auto* editor = new OffscreenEditor(&effect); // first pass due at 1000
    CFrame* frame = editor->openOffscreen();
    auto* view = frame->addView(std::make_unique<CountingView>(CRect(0, 0, 10, 10)));
    frame->idle();

    bool flagSeen = false;
    int drawsSeen = -1;
    onMasterIdle() = [&] {
        flagSeen = editor->isInsideIdleWhileTracking();
        view->setDirty();
        editor->idle(); // a host that idles the editor from its idle callback
        drawsSeen = view->draws;
        view->setDirty(false);
    };

    struct Step {
        uint32_t now;
        std::vector<uint32_t> sleeps;
        bool passRuns;
    };
    const Step steps[] = {
        {1000, {}, true},   // due: runs, next at 1100
        {1040, {4}, false}, // early: sleeps 4 ms, still more than 50 ms early
        {1046, {4}, true},  // early: sleeps 4 ms, then within 50 ms: runs, next at 1150
        {1150, {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        FakeClock::now() = step.now;
        FakeClock::sleeps().clear();
        calls().clear();
        view->setDirty();
        const int drawsBefore = view->draws;
        editor->doIdleStuff();
        EXPECT_EQ(FakeClock::sleeps(), step.sleeps);
        EXPECT_EQ(calls().size(), step.passRuns ? 1u : 0u);
        if (step.passRuns) {
            EXPECT_EQ(view->draws, drawsBefore + 1) << "the pass idles the editor";
            EXPECT_TRUE(flagSeen);
            EXPECT_EQ(drawsSeen, drawsBefore + 1) << "no redraw inside the host's idle";
        }
        EXPECT_FALSE(editor->isInsideIdleWhileTracking());
    }
}

TEST_F(EditorBase, IdleWhileTrackingSurvivesTheWrapOfTheTickCount) {
    FakeClock clock(0xffffff00u);
    FakeEffect effect;
    auto* editor = new OffscreenEditor(&effect);
    editor->doIdleStuff(); // runs; next at 0xffffff64
    FakeClock::now() = 0x10;
    editor->doIdleStuff(); // after the wrap, long due: runs at once; next at 0x74
    EXPECT_TRUE(FakeClock::sleeps().empty());
    FakeClock::now() = 0x30;
    editor->doIdleStuff(); // early by 68 ms: sleeps and skips
    EXPECT_EQ(calls(), (std::vector<Call>{{"idle", 0}, {"idle", 0}}));
    EXPECT_EQ(FakeClock::sleeps(), std::vector<uint32_t>{4});
}

// Regression: an editor whose derived constructor threw stayed attached to the
// effect, which then deleted the freed editor a second time.
TEST_F(EditorBase, AnEditorThatFailsToConstructLeavesTheEffectWithoutEditor) {
    struct FailingEditor : OffscreenEditor {
        explicit FailingEditor(AudioEffect* effect)
            : OffscreenEditor(effect) {
            throw std::bad_alloc();
        }
    };
    FakeEffect effect;
    EXPECT_THROW(new FailingEditor(&effect), std::bad_alloc);
    EXPECT_EQ(effect.getEditor(), nullptr);
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);

    auto* editor = new OffscreenEditor(&effect);
    delete editor; // an editor deleted by someone else detaches itself too
    EXPECT_EQ(effect.getEditor(), nullptr);
}

} // namespace
} // namespace toolkit_test
