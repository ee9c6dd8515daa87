// Contract tests of the built plug-in libraries: each .so is loaded with
// dlopen and driven only through its exported entry point and the AEffect
// record, exactly as a host does. Every case runs for both builds.
#include "tools/hostkit/hostkit.h"

#include "builds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hostkit::Effect;
using hostkit::Host;
using hostkit::PluginLibrary;

// Fixture parameterised by one Build: gtest makes a new fixture per test, so each test gets its
// own library loaded from the build's path and a fresh Host that records every callback the
// plug-in makes.
class PluginContract : public testing::TestWithParam<Build> {
public:
    // Resolves the named export, lets the fixture's host call it and wraps the answer; callers
    // assert valid() before use, and the unique_ptr ends the wrapper when the test body ends,
    // before the fixture's members go.
    std::unique_ptr<Effect> instantiate(const char* entryName = "VSTPluginMain") {
        return std::make_unique<Effect>(host.instantiate(library.entryPoint(entryName)));
    }

protected:
    // Declared before host, so it is constructed first and destroyed last, after the host.
    PluginLibrary library{GetParam().path};
    Host host;
};

TEST_P(PluginContract, EntryPointRefusesHostThatAnswersNoVersion) {
    for (const char* entryName : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(entryName);
        PluginLibrary::EntryPoint entry = library.entryPoint(entryName);
        ASSERT_NE(entry, nullptr);
        // Built with 0, this host gives a zero version answer; the entry point must ask exactly
        // once, with no effect yet, and then answer null.
        Host versionless(0);
        EXPECT_EQ(versionless.instantiate(entry), nullptr);
        const std::vector<hostkit::HostCall> calls = versionless.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].opcode, audioMasterVersion);
        EXPECT_EQ(calls[0].effect, nullptr);
        // A missing host callback must not be called through.
        EXPECT_EQ(entry(nullptr), nullptr);
    }
}

// Both exported names must make separate records and separate objects, and state set on one must
// not show in the other.
TEST_P(PluginContract, EachEntryCallMakesAnIndependentEffect) {
    auto first = instantiate("VSTPluginMain");
    auto second = instantiate("main");
    ASSERT_TRUE(first->valid());
    ASSERT_TRUE(second->valid());
    EXPECT_NE(first->aeffect(), second->aeffect());
    EXPECT_NE(first->aeffect()->object, second->aeffect()->object);

    const float secondBefore = second->getParameter(0);
    // Picks a target on the other side of 0.5 from the second effect's value, so the set surely
    // changes something: if the second reads 0.3, the first is set to 1.0.
    first->setParameter(0, secondBefore > 0.5f ? 0.0f : 1.0f);
    EXPECT_NE(first->getParameter(0), secondBefore);
    EXPECT_EQ(second->getParameter(0), secondBefore);

    // Closing the first must leave the second fully working.
    EXPECT_EQ(first->close(), 1);
    EXPECT_EQ(second->text(effGetEffectName), GetParam().effectName);
}

TEST_P(PluginContract, RecordFields) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    const AEffect& record = *effect->aeffect();
    EXPECT_EQ(record.magic, kEffectMagic);
    EXPECT_EQ(record.numPrograms, 1);
    EXPECT_EQ(record.numParams, 3);
    EXPECT_EQ(record.numInputs, 2);
    EXPECT_EQ(record.numOutputs, 2);
    EXPECT_EQ(record.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanDoubleReplacing);
    // Before any block size is declared, the reported latency is the build's own block length.
    EXPECT_EQ(record.initialDelay, static_cast<VstInt32>(GetParam().blockLength));
    EXPECT_EQ(hostkit::fourCharText(record.uniqueID), GetParam().uniqueId);
    EXPECT_EQ(record.version, 1);
    EXPECT_EQ(record.ioRatio, 1.0f);
    EXPECT_EQ(record.realQualities, 0);
    EXPECT_EQ(record.offQualities, 0);
    EXPECT_EQ(record.resvd1, 0);
    EXPECT_EQ(record.resvd2, 0);
    EXPECT_NE(record.object, nullptr);
    EXPECT_EQ(record.user, nullptr);
    // A zero array of the same size lets the whole reserved area be checked in one memcmp.
    const char zeros[sizeof record.future] = {};
    EXPECT_EQ(std::memcmp(record.future, zeros, sizeof zeros), 0);
    for (const void* pointer : {reinterpret_cast<const void*>(record.dispatcher),
                                reinterpret_cast<const void*>(record.process),
                                reinterpret_cast<const void*>(record.setParameter),
                                reinterpret_cast<const void*>(record.getParameter),
                                reinterpret_cast<const void*>(record.processReplacing),
                                reinterpret_cast<const void*>(record.processDoubleReplacing)}) {
        EXPECT_NE(pointer, nullptr);
    }
}

// Every opcode other than effClose, sent with index 0, value 0, opt 0 and a
// zeroed scratch buffer as ptr: the answers that are not 0.
TEST_P(PluginContract, AnswersEveryOpcode) {
    // Any opcode not listed here must answer 0 under the sweep below.
    const std::map<VstInt32, VstIntPtr> nonZeroAnswers = {
        {effIdentify, 0x4E764566},
        {effCanBeAutomated, 1},
        {effGetEffectName, 1},
        {effGetVendorString, 1},
        {effGetProductString, 1},
        {effGetVendorVersion, 10202},
        {effGetVstVersion, kVstVersion},
        {effGetCurrentMidiProgram, -1},
        {effEditGetRect, 1},
        {effSetEditKnobMode, 1},
    };
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    // effClose is skipped because closing ends the instance (see CloseAnswersOne), leaving later
    // opcodes nothing to talk to.
    for (VstInt32 opcode = 0; opcode < 128; ++opcode) {
        if (opcode == effClose) {
            continue;
        }
        // A fresh zeroed, aligned buffer per opcode gives any string or structure the plug-in
        // writes room, and keeps one opcode's output from reaching the next.
        alignas(16) char scratch[512] = {};
        const auto known = nonZeroAnswers.find(opcode);
        const VstIntPtr expected = known != nonZeroAnswers.end() ? known->second : 0;
        EXPECT_EQ(effect->dispatch(opcode, 0, 0, scratch), expected) << "opcode " << opcode;
    }
    // Opcodes below 0 and far above the sweep must also answer 0.
    EXPECT_EQ(effect->dispatch(-1), 0);
    EXPECT_EQ(effect->dispatch(100000), 0);
}

// One dispatcher call with its arguments and the answer expected; what labels a failure.
struct OpcodeCase {
    const char* what;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    const char* text; // copied into ptr when not null
    float opt;
    VstIntPtr expected;
};

TEST_P(PluginContract, AnswersDependOnArgumentsOnlyWherePublished) {
    // Index 7 and index -1 both lie outside the three parameters, yet effCanBeAutomated still
    // answers 1, and effSetTotalSampleToProcess echoes its value back.
    const OpcodeCase cases[] = {
        {"canDo MIDI", effCanDo, 0, 0, "receiveVstMidiEvent", 0, 0},
        {"canDo bypass", effCanDo, 0, 0, "bypass", 0, 0},
        {"canDo offline", effCanDo, 0, 0, "offline", 0, 0},
        {"canDo unknown", effCanDo, 0, 0, "plugAsChannelInsert", 0, 0},
        {"automatable beyond range", effCanBeAutomated, 7, 0, nullptr, 0, 1},
        {"automatable negative", effCanBeAutomated, -1, 0, nullptr, 0, 1},
        {"total samples echoed", effSetTotalSampleToProcess, 0, 48000, nullptr, 0, 48000},
        {"double precision accepted", effSetProcessPrecision, 0, kVstProcessPrecision64, nullptr, 0,
         0},
        {"resume", effMainsChanged, 0, 1, nullptr, 0, 0},
        {"suspend", effMainsChanged, 0, 0, nullptr, 0, 0},
        {"sample rate", effSetSampleRate, 0, 0, nullptr, 96000.0f, 0},
        {"block size", effSetBlockSize, 0, 1024, nullptr, 0, 0},
        {"bypass on", effSetBypass, 0, 1, nullptr, 0, 0},
    };
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    for (const OpcodeCase& c : cases) {
        // Zeroed per case; strncpy with one byte to spare always leaves a terminating zero.
        char buffer[256] = {};
        if (c.text != nullptr) {
            std::strncpy(buffer, c.text, sizeof buffer - 1);
        }
        EXPECT_EQ(effect->dispatch(c.opcode, c.index, c.value, buffer, c.opt), c.expected)
            << c.what;
    }
}

TEST_P(PluginContract, ProgramChangesOnlyBelowProgramCount) {
    // Each step is a value to set and the program effGetProgram must report afterwards.
    const struct {
        VstIntPtr set;
        VstIntPtr expected;
    } steps[] = {
        {1, 0},
        {7, 0},
        {-1, -1},
        {0, 0},
        // Below the count only when cut to 32 bits: no program number.
        {-(VstIntPtr{1} << 32) + 3, 0},
        {VstIntPtr{INT32_MIN} - 1, 0},
    };
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    EXPECT_EQ(effect->dispatch(effGetProgram), 0);
    // effSetProgram always answers 0, so only the effGetProgram that follows shows whether the
    // change took: with one program, 1 and 7 leave 0 and -1 is kept; -(2^32)+3 is negative as a
    // whole but 3 in its low 32 bits, and INT32_MIN-1 has INT32_MAX in its low 32 bits, so both
    // leave 0.
    for (const auto& step : steps) {
        EXPECT_EQ(effect->dispatch(effSetProgram, 0, step.set), 0);
        EXPECT_EQ(effect->dispatch(effGetProgram), step.expected) << "after setting " << step.set;
    }
}

TEST_P(PluginContract, IdentityAndParameterTexts) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    EXPECT_EQ(effect->text(effGetEffectName), GetParam().effectName);
    EXPECT_EQ(effect->text(effGetVendorString), "Kestrune");
    EXPECT_EQ(effect->text(effGetProductString), "Kestrune Series");
    EXPECT_EQ(effect->text(effGetProgramName), "");
    // The third expected name is eight characters long, which fills the buffer below together with
    // its terminator.
    const char* names[] = {"InGain", "Ceiling", "HardLimi"};
    for (VstInt32 index = 0; index < 3; ++index) {
        // A buffer of exactly the published parameter text length.
        EXPECT_EQ(effect->text(effGetParamName, index, kVstMaxParamStrLen + 1), names[index]);
    }
}

TEST_P(PluginContract, WritesNothingThroughMissingOrUnusedPointers) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    for (VstInt32 opcode : std::initializer_list<VstInt32>{
             effGetProgramName, effSetProgramName, effGetParamLabel, effGetParamDisplay,
             effGetParamName, effEditGetRect, effGetChunk, effString2Parameter,
             effGetProgramNameIndexed, effGetEffectName, effGetVendorString, effGetProductString,
             effCanDo, effGetSpeakerArrangement, effShellGetNextPlugin}) {
        // With ptr null, each of these must answer 0 rather than write through it.
        EXPECT_EQ(effect->dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
    }

    // The effect keeps no chunk: the host's pointer stays as it was.
    int sentinel = 0;
    // The host's pointer starts on a sentinel so that any write by the plug-in would show.
    void* chunk = &sentinel;
    EXPECT_EQ(effect->dispatch(effGetChunk, 0, 0, &chunk), 0);
    EXPECT_EQ(chunk, &sentinel);

    // Speaker arrangement queries clear both of the host's pointers.
    void* input = &sentinel;
    // The input pointer travels in value and the output pointer in ptr, both starting on the
    // sentinel.
    void* output = &sentinel;
    EXPECT_EQ(
        effect->dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output),
        0);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
}

// Before any open: the size is known, and the other editor opcodes do nothing
// (no window is made for a null parent) and call nothing in the host.
TEST_P(PluginContract, EditorOpcodesBeforeOpen) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    // Drops the version query made during instantiation, so the final check sees only calls caused
    // by the editor opcodes.
    host.clearCalls();
    ERect* rect = nullptr;
    // The rect comes back through a pointer to the host's pointer, with answer 1.
    ASSERT_EQ(effect->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    // Comparing as vectors prints all four edges when any one differs.
    EXPECT_EQ((std::vector<int>{rect->top, rect->left, rect->bottom, rect->right}),
              (std::vector<int>{0, 0, 160, 640}));
    for (VstInt32 opcode : std::initializer_list<VstInt32>{effEditOpen, effEditClose, effEditIdle,
                                                           effEditKeyDown, effEditKeyUp}) {
        // Key-like arguments ('a', 2, 1.0) with a null parent must still do nothing.
        EXPECT_EQ(effect->dispatch(opcode, 'a', 2, nullptr, 1.0f), 0) << "opcode " << opcode;
    }
    EXPECT_EQ(effect->dispatch(effSetEditKnobMode, 0, 2), 1);
    EXPECT_TRUE(host.calls().empty());
}

TEST_P(PluginContract, CloseAnswersOne) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    EXPECT_EQ(effect->close(), 1);
    // After close the wrapper no longer counts as valid.
    EXPECT_FALSE(effect->valid());
}

TEST_P(PluginContract, NormalSessionCallsHostOnlyForVersion) {
    {
        auto effect = instantiate();
        ASSERT_TRUE(effect->valid());
        effect->dispatch(effOpen);
        effect->dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatch(effSetBlockSize, 0, 256);
        effect->dispatch(effMainsChanged, 0, 1);
        std::vector<float> left(256, 0.25f), right(256, -0.25f), outLeft(256), outRight(256);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        // Four full blocks of constant input at the declared block size.
        for (int call = 0; call < 4; ++call) {
            effect->processReplacing(inputs, outputs, 256);
        }
        for (VstInt32 index = 0; index < 3; ++index) {
            effect->setParameter(index, 0.5f);
            effect->getParameter(index);
            effect->text(effGetParamDisplay, index);
        }
        effect->dispatch(effMainsChanged, 0, 0);
        EXPECT_EQ(effect->close(), 1);
    }
    // The whole session, from instantiation to close, must have called the host only for its
    // version.
    const std::vector<hostkit::HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].effect, nullptr);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_EQ(calls[0].value, 0);
    EXPECT_EQ(calls[0].ptr, nullptr);
    EXPECT_EQ(calls[0].opt, 0.0f);
}

// One extra sample per channel holds kGuard; any write past the requested frames changes it.
template <typename Sample>
struct StereoBlock {
    // Differs from every fill value and from zero, so a stray write of either shows.
    static constexpr Sample kGuard = Sample(12345);
    explicit StereoBlock(VstInt32 frames, Sample fill)
        : left(static_cast<size_t>(frames) + 1, fill)
        , right(static_cast<size_t>(frames) + 1, fill) {
        left.back() = kGuard;
        right.back() = kGuard;
    }
    // Refreshes the pointer array on each call from the vectors' current storage, so call it again
    // after anything that copies or moves the block.
    Sample** channels() {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }
    std::vector<Sample> left, right;
    Sample* pointers[2] = {};
};

// The accumulating call must leave inputs and outputs as they were; the guard sample is left out
// of both comparisons.
TEST_P(PluginContract, DeprecatedAccumulatingProcessLeavesBuffers) {
    auto effect = instantiate();
    ASSERT_TRUE(effect->valid());
    StereoBlock<float> in(64, 0.5f), out(64, 0.75f);
    effect->processAccumulating(in.channels(), out.channels(), 64);
    for (const std::vector<float>* channel : {&in.left, &in.right}) {
        EXPECT_EQ(std::vector<float>(channel->begin(), channel->end() - 1),
                  std::vector<float>(64, 0.5f));
    }
    for (const std::vector<float>* channel : {&out.left, &out.right}) {
        EXPECT_EQ(std::vector<float>(channel->begin(), channel->end() - 1),
                  std::vector<float>(64, 0.75f));
    }
}

// The first block is shorter than the look-ahead, so it comes out silent;
// exactly the requested frames are written, in both precisions.
template <typename Sample, typename Process>
void expectFirstBlockSilent(const Effect& effect, VstInt32 frames, Process process) {
    StereoBlock<Sample> in(frames, Sample(0.5)), out(frames, Sample(0.75));
    (effect.*process)(in.channels(), out.channels(), frames);
    for (const std::vector<Sample>* channel : {&out.left, &out.right}) {
        for (VstInt32 frame = 0; frame < frames; ++frame) {
            // ASSERT returns from this helper at the first nonzero frame, giving one failure per
            // run instead of one per frame.
            ASSERT_EQ((*channel)[static_cast<size_t>(frame)], Sample(0)) << "frame " << frame;
        }
        EXPECT_EQ(channel->back(), StereoBlock<Sample>::kGuard) << "wrote past the block";
    }
}

TEST_P(PluginContract, FirstBlockIsSilentAndExactlySized) {
    // The build's block length equals the latency reported before any declaration, so even a block
    // that long must come out silent.
    for (VstInt32 frames : {1, 64, static_cast<VstInt32>(GetParam().blockLength)}) {
        SCOPED_TRACE(frames);
        auto single = instantiate();
        ASSERT_TRUE(single->valid());
        expectFirstBlockSilent<float>(*single, frames, &Effect::processReplacing);
        // A fresh instance for double precision, so it too processes its first block.
        auto twice = instantiate();
        ASSERT_TRUE(twice->valid());
        expectFirstBlockSilent<double>(*twice, frames, &Effect::processDoubleReplacing);
    }
}

// A call with a negative frame count or without buffers is refused before it
// does anything: the host's buffers keep their samples, and processing has not
// started, so a block size declared afterwards still sets the latency.
template <typename Sample>
void expectRefusedCallsTouchNothing(PluginContract& test,
                                    void (Effect::*process)(Sample**, Sample**, VstInt32) const) {
    const uint32_t n = test.GetParam().blockLength;
    // The latency expected once 1024 is declared: n plus n less gcd(1024, n); for n = 441 the gcd
    // is 1, giving 881, and for n = 768 it is 256, giving 1280.
    const auto declaredLatency = static_cast<VstInt32>(n + (n - std::gcd(1024u, n)));
    const struct {
        const char* what;
        VstInt32 frames;
        bool inputs, outputs, secondInput;
    } cases[] = {
        {"frame count -1", -1, true, true, true},
        {"frame count -4096", -4096, true, true, true},
        {"no input buffers", 64, false, true, true},
        {"no output buffers", 64, true, false, true},
        {"no buffers, no frames", 0, false, false, true},
        {"one input channel missing", 64, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance per case, so the latency check sees only the effect of that one refused
        // call.
        auto effect = test.instantiate();
        ASSERT_TRUE(effect->valid());
        StereoBlock<Sample> in(64, Sample(0.5)), out(64, Sample(0.75));
        Sample** inputs = in.channels();
        // Only the second input channel is missing, testing the channel pointers and not just the
        // array.
        if (!c.secondInput)
            inputs[1] = nullptr;
        (effect.get()->*process)(c.inputs ? inputs : nullptr, c.outputs ? out.channels() : nullptr,
                                 c.frames);
        for (const std::vector<Sample>* channel : {&out.left, &out.right})
            EXPECT_EQ(std::vector<Sample>(channel->begin(), channel->end() - 1),
                      std::vector<Sample>(64, Sample(0.75)));
        // The first input sample shows the input buffer was left alone as well.
        EXPECT_EQ(in.left.front(), Sample(0.5));
        // Had the refused call counted as processing, declaring 1024 now would no longer move the
        // reported latency.
        effect->dispatch(effSetBlockSize, 0, 1024);
        EXPECT_EQ(effect->aeffect()->initialDelay, declaredLatency);
    }
}

TEST_P(PluginContract, RefusedProcessingCallsTouchNothing) {
    expectRefusedCallsTouchNothing<float>(*this, &Effect::processReplacing);
    expectRefusedCallsTouchNothing<double>(*this, &Effect::processDoubleReplacing);
}

// An effect whose construction fails (here its factory throws bad_alloc)
// leaves the host with a null answer, never with an exception.
TEST(PluginEntryPoint, FailedConstructionAnswersNull) {
    PluginLibrary library(QUENBY_FAILING_PLUGIN_PATH);
    Host host;
    for (const char* entryName : {"VSTPluginMain", "main"}) {
        EXPECT_EQ(host.instantiate(library.entryPoint(entryName)), nullptr) << entryName;
    }
    // Each of the two entry names asks for the version once before construction fails, and nothing
    // more follows.
    EXPECT_EQ(host.calls().size(), 2u) << "only the two version queries";
}

// Each build's tests are named by buildName, so a failure shows which build it came from.
INSTANTIATE_TEST_SUITE_P(Builds, PluginContract, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                             return buildName(info.param);
                         });

} // namespace
