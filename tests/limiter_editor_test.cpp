// The limiter's editor, off-screen and in-process: the effect (standard build)
// with its editor opened on an off-screen frame. What it draws for parameter
// values and gain reductions is compared pixel by pixel with the images
// composited at the controls' places; gestures go through the frame's event
// entry points and are checked at the host callback; the host's own changes
// must reach an open editor without a call back.
#include "eventcapture.h"
#include "fakeclock.h"
#include "limiter/QuenbyLimiterSites.h"
#include "limiter/QuenbyLimiterVST.h"
#include "limiter/QuenbyLimiterVSTEditor.h"
#include "platform/module.h"
#include "resources/editor_layout.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace VSTGUI;

// The host callbacks the effect made, audioMasterIdle left out (the button's
// click runs the host's idle, which is no message about a parameter).
struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    bool operator==(const HostCall& other) const {
        return opcode == other.opcode && index == other.index;
    }
};
std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    if (opcode != audioMasterIdle)
        hostCalls().push_back({opcode, index});
    return opcode == audioMasterVersion ? kVstVersion : 0;
}
// The images are looked up in the module the load hook records; this program
// carries them itself (quenby_resources: on Windows as its own resources), so it
// records itself, as a plug-in's load hook records the plug-in.
[[maybe_unused]] const bool imagesInThisProgram =
    (platform::storeModuleHandle(reinterpret_cast<const void*>(&recordingHost)), true);

const HostCall kBegin0{audioMasterBeginEdit, 0}, kEnd0{audioMasterEndEdit, 0};
const HostCall kBegin1{audioMasterBeginEdit, 1}, kEnd1{audioMasterEndEdit, 1};
const HostCall kBegin2{audioMasterBeginEdit, 2}, kEnd2{audioMasterEndEdit, 2};

// The real editor with the reduction it reads set by the test and its
// controls in view.
class TestEditor : public QuenbyLimiterVSTEditor {
public:
    using QuenbyLimiterVSTEditor::ceilingKnob;
    using QuenbyLimiterVSTEditor::ceilingText;
    using QuenbyLimiterVSTEditor::hardLimitButton;
    using QuenbyLimiterVSTEditor::inGainKnob;
    using QuenbyLimiterVSTEditor::inGainText;
    using QuenbyLimiterVSTEditor::QuenbyLimiterVSTEditor;
    using QuenbyLimiterVSTEditor::reductionMeter;

    double reduction = 1.0;
    int reads = 0;

protected:
    double readMaxReduction() override {
        ++reads;
        return reduction;
    }
};

// A loaded image of the plug-in's, released with the holder.
struct Image {
    explicit Image(int id)
        : bitmap(new CBitmap(id)) {}
    ~Image() { bitmap->forget(); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    CBitmap* bitmap;
};

constexpr CRect rectOf(const resources::PixelRect& r) {
    return CRect(r.left, r.top, r.right, r.bottom);
}

class LimiterEditor : public ::testing::Test {
protected:
    LimiterEditor() {
        hostCalls().clear();
        delete effect.getEditor(); // detaches itself
        editor = new TestEditor(&effect);
    }

    void open() {
        ASSERT_TRUE(editor->openOffscreen());
        editor->idle();
    }
    const PixelBuffer& shown() const { return editor->getFrame()->getBuffer(); }

    // The background at `area` with `image`'s part at `offset` composited over
    // it (width `width`, the area's when negative): what a control there draws.
    PixelBuffer expected(const CRect& area, CBitmap* image, CPoint offset, int width = -1) const {
        PixelBuffer patch(area.width(), area.height());
        const CRect whole = patch.bounds();
        compositeOver(patch, whole, whole, background.bitmap->getPixels(), area.topLeft());
        if (image != nullptr) {
            const CRect drawn(0, 0, width < 0 ? area.width() : width, area.height());
            compositeOver(patch, whole, drawn, image->getPixels(), offset);
        }
        return patch;
    }
    // True when the editor shows `patch` at `area`.
    bool shows(const CRect& area, const PixelBuffer& patch) const {
        for (int y = 0; y < area.height(); ++y)
            if (std::memcmp(shown().pixel(area.left, area.top + y), patch.pixel(0, y),
                            static_cast<size_t>(area.width()) * 4) != 0)
                return false;
        return true;
    }
    bool showsKnobFrame(const resources::PixelRect& place, int frame) const {
        const int size = resources::kKnobFrameSize;
        return shows(rectOf(place), expected(rectOf(place), knob.bitmap, CPoint(0, size * frame)));
    }
    bool showsMeterWidth(int litWidth) const {
        const CRect area = rectOf(resources::kReductionMeterRect);
        return shows(area, expected(area, meterOn.bitmap, CPoint(0, 0), litWidth));
    }
    bool showsButtonLit(bool lit) const {
        const CRect area = rectOf(resources::kHardLimitButtonRect);
        return shows(area, expected(area, button.bitmap,
                                    CPoint(0, lit ? resources::kButtonStateHeight : 0)));
    }

    FakeClock clock{1000}; // first: the editor's schedules start on it
    QuenbyLimiterVST effect{recordingHost};
    TestEditor* editor = nullptr; // owned by the effect
    Image background{resources::kBackgroundBitmap};
    Image knob{resources::kKnobBitmap};
    Image button{resources::kButtonBitmap};
    Image meterOn{resources::kMeterOnBitmap};
};

TEST_F(LimiterEditor, HasItsSizeAndEditorFlagBeforeTheFirstOpen) {
    QuenbyLimiterVST fresh(recordingHost);
    EXPECT_EQ(fresh.getAeffect()->flags, 0x1011);
    ERect* rect = nullptr;
    ASSERT_EQ(fresh.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ((std::vector<int>{rect->top, rect->left, rect->bottom, rect->right}),
              (std::vector<int>{0, 0, 160, 640}));
    EXPECT_FALSE(fresh.getEditor()->isOpen());
    fresh.dispatcher(effEditClose, 0, 0, nullptr, 0.0f); // close without open: nothing
    fresh.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(fresh.getEditor()->isOpen());
    EXPECT_TRUE(hostCalls().empty());
}

TEST_F(LimiterEditor, OpenFailsCleanlyWithoutAUsableWindow) {
    // No window: a null handle, or one that cannot be an X window. Either way
    // no frame, no control, and the editor stays closed.
    for (void* window : {static_cast<void*>(nullptr), reinterpret_cast<void*>(~uintptr_t{0})}) {
        EXPECT_FALSE(editor->open(window));
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(editor->getFrame(), nullptr);
        EXPECT_EQ(editor->inGainKnob, nullptr);
    }
}

TEST_F(LimiterEditor, KnobsShowTheFrameOfTheParameterValue) {
    const struct {
        float value;
        int frame;
    } cases[] = {
        {0.0f, 0},  {0.5f, 100}, {1.0f, 200}, {0.015f, 2}, // the float nearest 3/200 is below it
        {-0.3f, 0},                                        // the effect clamps
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        effect.setParameter(QuenbyLimiterVST::kInGain, c.value);
        effect.setParameter(QuenbyLimiterVST::kCeiling, c.value);
        editor->idle();
        EXPECT_TRUE(showsKnobFrame(resources::kInGainKnobRect, c.frame));
        EXPECT_TRUE(showsKnobFrame(resources::kCeilingKnobRect, c.frame));
    }
}

TEST_F(LimiterEditor, MeterLightsTheSegmentsOfTheReduction) {
    const double oneSegmentDb = 18.0 / 28.0; // half a segment: rounds to the first
    const struct {
        double reduction;
        int litWidth;
    } cases[] = {
        {1.0, 0},
        {0.5, 60}, // 6.02 dB: 5 segments
        {0.1, 168},
        {0.0, 168},
        {-2.0, 168},
        {1.5, 0},
        {std::pow(10.0, -(oneSegmentDb - 0.01) / 20.0), 0},
        {std::pow(10.0, -(oneSegmentDb + 0.01) / 20.0), 12},
        {std::pow(10.0, -17.9 / 20.0), 168},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduction);
        editor->reduction = c.reduction;
        open(); // a new meter, fed at the first idle
        EXPECT_TRUE(showsMeterWidth(c.litWidth));
        editor->close();
    }
}

TEST_F(LimiterEditor, MeterFallsByATenthPerRedrawAndRisesAtOnce) {
    editor->reduction = 0.1;
    open();
    ASSERT_TRUE(showsMeterWidth(168));
    editor->reduction = 1.0;
    FakeClock::now() += 51;
    // Shown 0.9, 0.8, ... 0.0: n = int(14 × shown + 0.5) segments of 12 px.
    for (int width : {156, 132, 120, 96, 84, 72, 48, 36, 12, 0, 0}) {
        editor->idle();
        EXPECT_TRUE(showsMeterWidth(width)) << width;
    }
    editor->reduction = 0.5;
    FakeClock::now() += 51;
    editor->idle();
    EXPECT_TRUE(showsMeterWidth(60));
}

TEST_F(LimiterEditor, MeterIsRecomputedOnlyWhenMoreThanFiftyMillisecondsPassed) {
    // Across the wrap of the 32-bit tick count too.
    for (uint32_t start : {5000u, 0xffffffffu - 25}) {
        SCOPED_TRACE(start);
        FakeClock::now() = start;
        open();
        editor->reads = 0;
        std::vector<int> recomputedAt;
        for (int call = 1; call <= 18; ++call) {
            FakeClock::now() += 10;
            const int before = editor->reads;
            editor->idle();
            if (editor->reads != before)
                recomputedAt.push_back(call);
        }
        EXPECT_EQ(recomputedAt, (std::vector<int>{6, 12, 18})) << "every sixth call, 60 ms apart";
        editor->close();
    }
}

TEST_F(LimiterEditor, ButtonIsLitExactlyWhenHardLimitIsEnabled) {
    const struct {
        float value;
        bool lit;
    } cases[] = {{0.0f, false}, {0.5f, false}, {0.7f, false}, {0.999f, false}, {1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        effect.setParameter(QuenbyLimiterVST::kHardLimit, c.value);
        open(); // as the editor opens
        EXPECT_TRUE(showsButtonLit(c.lit));
        effect.setParameter(QuenbyLimiterVST::kHardLimit, c.lit ? 0.0f : 1.0f);
        editor->idle();
        effect.setParameter(QuenbyLimiterVST::kHardLimit, c.value);
        editor->idle(); // as the host changes it while open
        EXPECT_TRUE(showsButtonLit(c.lit));
        editor->close();
    }
}

TEST_F(LimiterEditor, TextsShowTheParameterValuesAboveTheKnobs) {
    const struct {
        float value;
        const char* inGain;
        const char* ceiling;
    } cases[] = {
        {0.0f, "0 dB", "-20 dB"},
        {0.5f, "10 dB", "-10 dB"},
        {0.2525f, "5 dB", "-15 dB"}, // entry 50 of 200
        {1.0f, "20 dB", "0 dB"},
    };
    open();
    const CRect inGainArea = rectOf(resources::kInGainTextRect);
    const PixelBuffer bare = expected(inGainArea, nullptr, CPoint());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        effect.setParameter(QuenbyLimiterVST::kInGain, c.value);
        effect.setParameter(QuenbyLimiterVST::kCeiling, c.value);
        editor->idle();
        EXPECT_STREQ(editor->inGainText->getText(), c.inGain);
        EXPECT_STREQ(editor->ceilingText->getText(), c.ceiling);
        EXPECT_FALSE(shows(inGainArea, bare)) << "the text is drawn";
    }
    // The label is the display text, a space and the unit.
    EXPECT_EQ(editor->getParameterText(QuenbyLimiterVST::kHardLimit), "disable ");
}

// A gesture, made through the frame's event entry points (and the editor's
// key entry point, which effEditKeyDown uses).
struct Gesture {
    const char* what;
    float startValue; // of the parameter the gesture works on
    VstInt32 index;
    void (*make)(CFrame&, TestEditor&);
    float value; // the parameter afterwards
};

constexpr CPoint kInGainCentre(135, 70);
constexpr CPoint kCeilingCentre(230, 70);
constexpr CPoint kButtonCentre(543, 120);

TEST_F(LimiterEditor, GesturesSetTheParameterWithinOneEditAndNeverAutomate) {
    const Gesture gestures[] = {
        {"drag up 100 px", 0.0f, 0,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kInGainCentre, kLButton);
             f.onMouseMoved(CPoint(135, 40), kLButton);
             f.onMouseMoved(CPoint(135, -30), kLButton);
             f.onMouseUp(CPoint(135, -30), 0);
         },
         0.5f},
        {"drag right and down", 0.5f, 1,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kCeilingCentre, kLButton);
             f.onMouseUp(CPoint(230 + 60, 70 + 20), 0);
         },
         0.7f},
        {"drag with Shift, 300 px for the range", 0.0f, 0,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kInGainCentre, kLButton | kShift);
             f.onMouseUp(CPoint(135, 70 - 150), kShift);
         },
         0.5f},
        {"Shift pressed mid-drag keeps the value continuous", 0.0f, 0,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kInGainCentre, kLButton);
             f.onMouseMoved(CPoint(135, 30), kLButton);          // +0.2
             f.onMouseMoved(CPoint(135, 30), kLButton | kShift); // no jump
             f.onMouseUp(CPoint(135, 30 - 60), kShift);          // +0.2
         },
         0.4f},
        {"Control-click: InGain's default", 0.7f, 0,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kInGainCentre, kLButton | kControl);
             f.onMouseUp(kInGainCentre, kControl);
         },
         0.0f},
        {"Control-click: Ceiling's default", 0.3f, 1,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kCeilingCentre, kLButton | kControl);
             f.onMouseUp(kCeilingCentre, kControl);
         },
         1.0f},
        {"wheel up", 0.5f, 1, [](CFrame& f, TestEditor&) { f.onWheel(kCeilingCentre, 1.0f, 0); },
         0.6f},
        {"wheel down with Shift", 0.5f, 0,
         [](CFrame& f, TestEditor&) { f.onWheel(kInGainCentre, -1.0f, kShift); }, 0.49f},
        {"button: on to off", 1.0f, 2,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kButtonCentre, kLButton);
             f.onMouseUp(kButtonCentre, 0);
         },
         0.0f},
        {"button: 0.7 (disabled) to on", 0.7f, 2,
         [](CFrame& f, TestEditor&) {
             f.onMouseDown(kButtonCentre, kLButton);
             f.onMouseUp(kButtonCentre, 0);
         },
         1.0f},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        FakeClock::now() += 200; // the button's idle pass is due: it idles the editor
        effect.setParameter(g.index, g.startValue);
        open();
        hostCalls().clear();
        g.make(*editor->getFrame(), *editor);
        EXPECT_FLOAT_EQ(effect.getParameter(g.index), g.value);
        EXPECT_EQ(hostCalls(), (std::vector<HostCall>{{audioMasterBeginEdit, g.index},
                                                      {audioMasterEndEdit, g.index}}));
        editor->close();
    }
}

TEST_F(LimiterEditor, ArrowKeysStepTheFocusedKnob) {
    const struct {
        unsigned char key;
        unsigned char modifier;
        float value;
    } cases[] = {
        {VKEY_UP, 0, 0.6f},
        {VKEY_RIGHT, 0, 0.6f},
        {VKEY_DOWN, 0, 0.4f},
        {VKEY_LEFT, MODIFIER_SHIFT, 0.49f},
    };
    open();
    // A click gives the knob the focus (and is a gesture of its own).
    editor->getFrame()->onMouseDown(kCeilingCentre, kLButton);
    editor->getFrame()->onMouseUp(kCeilingCentre, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        effect.setParameter(QuenbyLimiterVST::kCeiling, 0.5f);
        editor->idle();
        hostCalls().clear();
        VstKeyCode key{0, c.key, c.modifier};
        EXPECT_TRUE(editor->onKeyDown(key));
        EXPECT_FLOAT_EQ(effect.getParameter(QuenbyLimiterVST::kCeiling), c.value);
        EXPECT_EQ(hostCalls(), (std::vector<HostCall>{kBegin1, kEnd1}));
    }
}

TEST_F(LimiterEditor, AnOpenEditorFollowsTheHostWithoutCallingBack) {
    open();
    hostCalls().clear();
    effect.setParameter(QuenbyLimiterVST::kInGain, 0.25f);
    effect.setParameter(QuenbyLimiterVST::kCeiling, 0.75f);
    effect.setParameter(QuenbyLimiterVST::kHardLimit, 1.0f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->inGainKnob->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(editor->ceilingKnob->getValue(), 0.75f);
    EXPECT_STREQ(editor->inGainText->getText(), "5 dB");
    EXPECT_STREQ(editor->ceilingText->getText(), "-5 dB");
    EXPECT_TRUE(showsKnobFrame(resources::kInGainKnobRect, 50));
    EXPECT_TRUE(showsKnobFrame(resources::kCeilingKnobRect, 150));
    EXPECT_TRUE(showsButtonLit(true));
    EXPECT_TRUE(hostCalls().empty());

    // During the user's drag the knob stays the user's; the drag's own value wins.
    editor->getFrame()->onMouseDown(kInGainCentre, kLButton);
    effect.setParameter(QuenbyLimiterVST::kInGain, 0.9f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->inGainKnob->getValue(), 0.25f);
    editor->getFrame()->onMouseUp(CPoint(135, 70 - 20), 0);
    EXPECT_FLOAT_EQ(effect.getParameter(QuenbyLimiterVST::kInGain), 0.35f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->inGainKnob->getValue(), 0.35f);
    EXPECT_EQ(hostCalls(), (std::vector<HostCall>{kBegin0, kEnd0}));
}

TEST_F(LimiterEditor, ReopeningBuildsNewControlsShowingTheCurrentValues) {
    open();
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getFrame(), nullptr);
    effect.setParameter(QuenbyLimiterVST::kInGain, 1.0f);
    effect.setParameter(QuenbyLimiterVST::kCeiling, 0.0f);
    effect.setParameter(QuenbyLimiterVST::kHardLimit, 1.0f);
    open();
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->getFrame()->getNbViews(), 6u);
    EXPECT_TRUE(showsKnobFrame(resources::kInGainKnobRect, 200));
    EXPECT_TRUE(showsKnobFrame(resources::kCeilingKnobRect, 0));
    EXPECT_TRUE(showsButtonLit(true));
    EXPECT_STREQ(editor->inGainText->getText(), "20 dB");
    EXPECT_STREQ(editor->ceilingText->getText(), "-20 dB");
}

TEST_F(LimiterEditor, OpensAndClosesAHundredTimesWithTheControlBitmapsFreed) {
    // Under AddressSanitizer a control, bitmap or frame that outlives its close
    // (or is freed twice) fails this test.
    for (int cycle = 0; cycle < 100; ++cycle) {
        open();
        CBitmap* strip = editor->inGainKnob->getBackground();
        EXPECT_EQ(strip->getNbReference(), 2) << "held by the two knobs only";
        editor->close();
    }
    open();
    EXPECT_TRUE(showsKnobFrame(resources::kInGainKnobRect, 0));
}

TEST_F(LimiterEditor, SettingUpTheControlsIsTracedAtLevelOne) {
    EventCapture events(spl::kTraceStepThreshold);
    open();
    std::vector<CapturedEvent> editorEvents; // parameter reads are traced too at this level
    for (const CapturedEvent& event : events.events())
        if (event.text.rfind("QuenbyLimiterVSTEditor", 0) == 0)
            editorEvents.push_back(event);
    ASSERT_EQ(editorEvents.size(), 1u);
    EXPECT_EQ(editorEvents[0].type, platform::EventType::information);
    EXPECT_EQ(editorEvents[0].text,
              "QuenbyLimiterVSTEditor::doControlSetUp() (QuenbyLimiterVST, 276)");
}

// The audio thread writes the limiter's reduction while the editor's thread
// reads it (ThreadSanitizer watches this test), and the meter follows it.
TEST(LimiterEditorThreads, MeterReadsTheReductionTheAudioThreadWrites) {
    QuenbyLimiterVST effect(recordingHost);
    auto* editor = static_cast<QuenbyLimiterVSTEditor*>(effect.getEditor());
    ASSERT_TRUE(editor->openOffscreen());
    auto* meter = dynamic_cast<CVuMeter*>(editor->getFrame()->getView(5));
    ASSERT_NE(meter, nullptr);
    effect.setParameter(QuenbyLimiterVST::kInGain, 1.0f); // +20 dB into 0 dB
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> left(512), right(512), outLeft(512), outRight(512);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int call = 0; !stop.load(); ++call) {
            for (int i = 0; i < 512; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    0.8f * std::sin(0.05f * static_cast<float>(call * 512 + i));
            effect.processReplacing(inputs, outputs, 512);
        }
    });
    bool metered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!metered && std::chrono::steady_clock::now() < deadline) {
        editor->idle();
        metered = meter->getValue() > 0.5f;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(metered) << "20 dB into the ceiling shows at least 9 dB of reduction";
    editor->close();
}

} // namespace
