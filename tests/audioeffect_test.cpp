// Base-class behaviour of the host interface that a loaded plug-in cannot
// show from outside: editor ownership, key forwarding, host calls, and that
// nothing thrown inside an effect reaches the host.
#include "host/audioeffectx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Holds one full argument set of a host callback, so tests can check every field and not only the
// opcode.
struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};
// These are globals because recordingHost is a plain function pointer with no context; SetUp
// resets them before each test.
std::vector<HostCall> sentCalls;
std::vector<VstInt32> sentOpcodes;
// This is what recordingHost answers to audioMasterVersion; MasterVersionFallsBackToOne sets it
// for each case.
VstIntPtr versionAnswer = kVstVersion;

// Records every call and answers 0 to everything except the version query.
VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float opt) {
    sentCalls.push_back({opcode, index, value, ptr, opt});
    sentOpcodes.push_back(opcode);
    return opcode == audioMasterVersion ? versionAnswer : 0;
}

// Counts its own destruction through a reference to the test's counter, so a test can see whether
// the effect deleted it.
class ProbeEditor : public AEffEditor {
public:
    ProbeEditor(AudioEffect* effect, int& destroyed)
        : AEffEditor(effect)
        , destroyed(destroyed) {}
    ~ProbeEditor() override { ++destroyed; }

    // Hands out the address of the member area, which stays valid only while this editor lives.
    bool getRect(ERect** rect) override {
        *rect = &area;
        return true;
    }
    bool onKeyDown(VstKeyCode& key) override {
        lastKey = key;
        return true;
    }
    // Returns false, unlike onKeyDown, so a test can tell that the dispatcher passes the editor's
    // answer back: effEditKeyUp then yields 0.
    bool onKeyUp(VstKeyCode& key) override {
        lastKey = key;
        return false;
    }
    bool setKnobMode(VstInt32 mode) override {
        knobMode = mode;
        return true;
    }

    ERect area{0, 0, 160, 640};
    VstKeyCode lastKey{};
    VstInt32 knobMode = -1;

private:
    int& destroyed;
};

// An effect with one program and three parameters. When throwing is set, its hooks throw a
// different kind of exception each: std::runtime_error, an int, or std::bad_alloc.
class ProbeEffect : public AudioEffectX {
public:
    explicit ProbeEffect(audioMasterCallback host = recordingHost, int* destroyed = nullptr)
        : AudioEffectX(host, 1, 3)
        , destroyed(destroyed) {}
    ~ProbeEffect() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }

    void processReplacing(float**, float**, VstInt32) override {
        if (throwing) {
            throw std::runtime_error("process failed");
        }
    }
    float getParameter(VstInt32) override {
        if (throwing) {
            throw 42;
        }
        return 0.5f;
    }
    void open() override {
        if (throwing) {
            throw std::bad_alloc();
        }
    }
    void close() override {
        if (throwing) {
            throw std::runtime_error("close failed");
        }
    }

    // Exposes the protected cEffect record that a host would receive.
    AEffect& record() { return cEffect; }
    bool throwing = false;

private:
    // Null when the test does not count destruction.
    int* destroyed;
};

class HostInterface : public testing::Test {
protected:
    // The globals outlive each test, so they are reset here.
    void SetUp() override {
        sentCalls.clear();
        sentOpcodes.clear();
        versionAnswer = kVstVersion;
    }
};

TEST_F(HostInterface, FreshBaseRecord) {
    ProbeEffect effect;
    const AEffect& record = effect.record();
    EXPECT_EQ(record.magic, kEffectMagic);
    EXPECT_EQ(record.object, &effect);
    EXPECT_EQ(effect.getAeffect(), &record);
    EXPECT_EQ(record.numPrograms, 1);
    EXPECT_EQ(record.numParams, 3);
    EXPECT_EQ(record.numInputs, 1);
    EXPECT_EQ(record.numOutputs, 2);
    // A fresh record is expected to carry only effFlagsCanReplacing; effFlagsHasEditor appears
    // only once an editor is set.
    EXPECT_EQ(record.flags, effFlagsCanReplacing);
    EXPECT_EQ(record.ioRatio, 1.0f);
    EXPECT_EQ(record.version, 1);
    EXPECT_TRUE(sentOpcodes.empty()) << "construction must not call the host";
}

TEST_F(HostInterface, EditorFlagFollowsAttachedEditor) {
    int editorsDestroyed = 0;
    ProbeEffect effect;
    auto* editor = new ProbeEditor(&effect, editorsDestroyed);
    effect.setEditor(editor);
    EXPECT_EQ(effect.record().flags & effFlagsHasEditor, effFlagsHasEditor);
    ERect* rect = nullptr;
    EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect, &editor->area);

    effect.setEditor(nullptr);
    EXPECT_EQ(effect.record().flags & effFlagsHasEditor, 0);
    // With no editor attached, effEditGetRect is expected to answer 0.
    EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 0);
    delete editor; // detached editors belong to the caller again
}

TEST_F(HostInterface, KeyEventsReachEditorWithLowBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // opt carries the modifier, and the expected byte is the low eight bits of its integer value.
    // Examples: 1.9 truncates to 1; 258.7 truncates to 258 = 0x102, giving 2; -1.0 gives 255.
    // Values too large for an int, infinities and NaN are expected to give 0.
    const struct {
        float opt;
        unsigned char modifier;
    } cases[] = {{0.0f, 0},   {1.9f, 1},  {255.0f, 255}, {256.0f, 0},   {-1.0f, 255},  {-1.5f, 255},
                 {258.7f, 2}, {1e10f, 0}, {nan, 0},      {infinity, 0}, {-infinity, 0}};
    int editorsDestroyed = 0;
    ProbeEffect effect;
    auto* editor = new ProbeEditor(&effect, editorsDestroyed);
    effect.setEditor(editor);
    for (const auto& c : cases) {
        // The value 0x1234 is expected to arrive as virt 0x34, its low byte.
        EXPECT_EQ(effect.dispatcher(effEditKeyDown, 'a', 0x1234, nullptr, c.opt), 1);
        EXPECT_EQ(editor->lastKey.character, 'a');
        EXPECT_EQ(editor->lastKey.virt, 0x34);
        EXPECT_EQ(editor->lastKey.modifier, c.modifier) << "opt " << c.opt;
    }
    EXPECT_EQ(effect.dispatcher(effEditKeyUp, 'b', 7, nullptr, 3.0f), 0);
    EXPECT_EQ(editor->lastKey.character, 'b');
    EXPECT_EQ(effect.dispatcher(effSetEditKnobMode, 0, 2, nullptr, 0.0f), 1);
    EXPECT_EQ(editor->knobMode, 2);
}

TEST_F(HostInterface, CloseThroughRecordDestroysEffectAndEditor) {
    int effectsDestroyed = 0;
    int editorsDestroyed = 0;
    // The effect is allocated with new and never deleted here, because effClose is expected to
    // delete it together with its attached editor.
    auto* effect = new ProbeEffect(recordingHost, &effectsDestroyed);
    effect->setEditor(new ProbeEditor(effect, editorsDestroyed));
    effect->throwing = true; // even a failing close hook must not keep the effect alive
    AEffect* record = effect->getAeffect();
    EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(effectsDestroyed, 1);
    EXPECT_EQ(editorsDestroyed, 1);
}

TEST_F(HostInterface, NothingThrownReachesTheHost) {
    ProbeEffect effect;
    effect.throwing = true;
    AEffect* record = effect.getAeffect();
    float sample = 0.0f;
    float* channels[] = {&sample, &sample};
    // Each hook throws a different type, and none of them may escape through the record's entry
    // points.
    EXPECT_NO_THROW(record->processReplacing(record, channels, channels, 1));
    EXPECT_EQ(record->getParameter(record, 0), 0.0f);
    EXPECT_EQ(record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f), 0);
    // A null record pointer is expected to answer 0 as well.
    EXPECT_EQ(record->dispatcher(nullptr, effOpen, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(HostInterface, MasterVersionFallsBackToOne) {
    const struct {
        audioMasterCallback host;
        VstIntPtr hostAnswer;
        VstInt32 expected;
    } cases[] = {{recordingHost, 0, 1}, {recordingHost, 2400, 2400}, {nullptr, 0, 1}};
    for (const auto& c : cases) {
        versionAnswer = c.hostAnswer;
        ProbeEffect effect(c.host);
        EXPECT_EQ(effect.getMasterVersion(), c.expected);
    }
}

TEST_F(HostInterface, ResumeAsksForMidiOnlyForSynths) {
    ProbeEffect effect;
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_TRUE(sentOpcodes.empty());
    EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategUnknown);

    // After isSynth, resuming with effMainsChanged and value 1 is expected to send exactly one
    // audioMasterWantMidi.
    effect.isSynth();
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(sentOpcodes, std::vector<VstInt32>{audioMasterWantMidi});
    EXPECT_EQ(effect.dispatcher(effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategSynth);
}

// The editor's gestures and idle pump, and the latency notice, reach the host as
// exactly one call each: the published opcode numbers, the index where one is
// given, nothing else. A swap of two opcodes must show here.
TEST_F(HostInterface, HostNoticesSendExactlyTheirOpcodeAndIndex) {
    const struct {
        const char* what;
        std::function<void(ProbeEffect&)> send;
        VstInt32 opcode;
        VstInt32 index;
    } cases[] = {
        {"beginEdit", [](ProbeEffect& e) { e.beginEdit(2); }, 43, 2},
        {"endEdit", [](ProbeEffect& e) { e.endEdit(1); }, 44, 1},
        {"masterIdle", [](ProbeEffect& e) { e.masterIdle(); }, 3, 0},
        {"ioChanged", [](ProbeEffect& e) { e.ioChanged(); }, 13, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeEffect effect;
        // Cleared after construction, so only the call under test is counted.
        sentCalls.clear();
        c.send(effect);
        ASSERT_EQ(sentCalls.size(), 1u);
        EXPECT_EQ(sentCalls[0].opcode, c.opcode);
        EXPECT_EQ(sentCalls[0].index, c.index);
        EXPECT_EQ(sentCalls[0].value, 0);
        EXPECT_EQ(sentCalls[0].ptr, nullptr);
        EXPECT_EQ(sentCalls[0].opt, 0.0f);
    }
}

TEST_F(HostInterface, SpeakerArrangementsAreSizedForTheirChannels) {
    ProbeEffect effect;
    VstSpeakerArrangement* source = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&source, 12));
    source->type = 7;
    // Records for more than eight channels extend past the declared array.
    VstSpeakerProperties* sourceSpeakers = source->speakers;
    // Distinct azimuths let the copy check show that entries past the eighth were copied too,
    // entry 11 included.
    for (VstInt32 speaker = 0; speaker < 12; ++speaker) {
        sourceSpeakers[speaker].azimuth = static_cast<float>(speaker);
    }
    VstSpeakerArrangement* copy = nullptr;
    ASSERT_TRUE(effect.matchArrangement(&copy, source));
    EXPECT_EQ(copy->numChannels, 12);
    EXPECT_EQ(copy->type, 7);
    const VstSpeakerProperties* copiedSpeakers = copy->speakers;
    EXPECT_EQ(copiedSpeakers[11].azimuth, 11.0f);
    ASSERT_TRUE(effect.allocateArrangement(&copy, 1)); // replaces the earlier record
    EXPECT_EQ(copy->numChannels, 1);
    EXPECT_TRUE(effect.deallocateArrangement(&copy));
    EXPECT_TRUE(effect.deallocateArrangement(&source));
    // deallocateArrangement is expected to free the record and set the caller's pointer to null.
    EXPECT_EQ(source, nullptr);
}

} // namespace
