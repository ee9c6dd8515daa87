/*
 * Tests the plug-in adapter through ScriptedEffect, whose script member stands in for the effect's
 * processing: parameter calls, host texts, identity strings, the guard that turns a processing
 * failure into one error event, trace levels, the audio exchange with the host, and calls from two
 * threads at once. Event texts end with the adapter's site " (pluginadapter, <digits>)", so
 * adapterSite finds that suffix, withoutSite strips it and endsWithAdapterSite checks for it; that
 * lets the tests compare messages exactly. HostBlock owns stereo buffers of one precision, fills
 * the outputs with a marker so unwritten samples show, and routes a call to the float or double
 * entry point.
 */
#include "eventcapture.h"
#include "scriptedeffect.h"

#include "platform/fpu.h"
#include "spl/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::EventType;

// Non-finite test inputs; cast to float they stay NaN and infinity, so the same constants serve
// both precisions.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Where the site " (pluginadapter, <line>)" starts at the end of an event text;
// npos when the text does not end with one.
std::size_t adapterSite(const std::string& text) {
    static const std::string opening = " (pluginadapter, ";
    // rfind takes the last opening, because a caught assertion carries an earlier "(at clip, ...)"
    // site before the adapter's suffix.
    const std::size_t at = text.rfind(opening);
    // back() is reached only when the opening was found, so it never runs on an empty text.
    if (at == std::string::npos || text.back() != ')')
        return std::string::npos;
    // The digits between the opening and the closing bracket; for "boom (pluginadapter, 12)", at
    // is 4 and line is "12".
    const std::string line =
        text.substr(at + opening.size(), text.size() - at - opening.size() - 1);
    // An empty or non-numeric line, such as trailing words after the bracket, means the text has
    // no adapter site.
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
        return std::string::npos;
    return at;
}

bool endsWithAdapterSite(const std::string& text) {
    return adapterSite(text) != std::string::npos;
}

// The event text without its site.
std::string withoutSite(const std::string& text) {
    // With npos, substr keeps the whole text, so a text without a site comes back unchanged.
    return text.substr(0, adapterSite(text));
}

// Stereo host buffers of one precision; outputs start at a marker value so that
// untouched channels show.
template <typename Sample>
struct HostBlock {
    // The marker 7 differs from the inputs 0.25 and -0.5 and from 0, so any sample the adapter
    // writes stands out.
    static constexpr Sample kUntouched = Sample(7);

    // Left input is 0.25 and right is -0.5 on every frame; both output channels start at the
    // marker.
    explicit HostBlock(std::size_t frames)
        : in{std::vector<Sample>(frames), std::vector<Sample>(frames)}
        , out{std::vector<Sample>(frames, kUntouched), std::vector<Sample>(frames, kUntouched)} {
        for (std::size_t f = 0; f < frames; ++f) {
            in[0][f] = Sample(0.25);
            in[1][f] = Sample(-0.5);
        }
    }
    // Chooses processReplacing for float and processDoubleReplacing for double at compile time;
    // the frame count may be smaller than the buffers.
    void process(ScriptedEffect& effect, VstInt32 frames) {
        Sample* inputs[] = {in[0].data(), in[1].data()};
        Sample* outputs[] = {out[0].data(), out[1].data()};
        if constexpr (std::is_same_v<Sample, float>)
            effect.processReplacing(inputs, outputs, frames);
        else
            effect.processDoubleReplacing(inputs, outputs, frames);
    }
    // True only when every sample of both output channels still holds the marker.
    bool outputsUntouched() const {
        for (const auto& channel : out)
            for (const Sample v : channel)
                if (v != kUntouched)
                    return false;
        return true;
    }

    // Index 0 is the left channel, index 1 the right; each vector holds the frame count given to
    // the constructor.
    std::vector<Sample> in[2];
    std::vector<Sample> out[2];
};

// ---- Parameters -------------------------------------------------------------------------

TEST(PluginAdapterParameters, SetParameterClampsAndGetParameterAnswersWhatWasStored) {
    // Each case sets one value on a fresh effect and reads back what was stored: out-of-range
    // values clamp to 0..1, NaN to 0 and infinity to 1.
    const struct {
        VstInt32 index;
        float value;
        float stored;
    } cases[] = {
        {0, 1.5f, 1.0f},
        {0, -0.2f, 0.0f},
        {0, 0.7f, 0.7f}, // 0.7f, not a step value
        {1, 0.25f, 0.25f},
        {2, 0.99f, 0.99f},
        {0, static_cast<float>(kNaN), 0.0f},
        {0, static_cast<float>(kInf), 1.0f},
    };
    EventCapture capture;
    for (const auto& c : cases) {
        ScriptedEffect effect;
        effect.setParameter(c.index, c.value);
        // An exact float comparison: the stored value must be the host's float itself, not one
        // rounded to a step.
        EXPECT_EQ(effect.getParameter(c.index), c.stored) << "value " << c.value;
    }
    // Clamping and non-finite values produce no event.
    EXPECT_TRUE(capture.events().empty());
}

TEST(PluginAdapterParameters, InvalidIndicesAreIgnoredWithoutEvents) {
    EventCapture capture;
    ScriptedEffect effect;
    // Index 3 is the first past the three parameters; every invalid read answers 0.0.
    for (const VstInt32 index : {3, -1, 1000}) {
        effect.setParameter(index, 0.5f);
        EXPECT_EQ(effect.getParameter(index), 0.0f);
    }
    // The valid slots still read 0.0, so no invalid set landed on one of them.
    for (VstInt32 index = 0; index < 3; ++index)
        EXPECT_EQ(effect.getParameter(index), 0.0f);
    EXPECT_TRUE(capture.events().empty());
}

TEST(PluginAdapterParameters, CurrentValueFollowsTheHostsFloat) {
    ScriptedEffect effect;
    effect.setParameter(0, 0.7f); // just below 0.7: one step low
    effect.setParameter(2, 0.99f);
    // Because 0.7f lies just below 0.7, the index follows the float and lands one step below the
    // one for 0.7.
    EXPECT_EQ(effect.getPluginParameter(0)->getCurrentIndex(), 139);
    // 0.99 still shows "disable"; only the full value 1.0 switches the text to "enable".
    EXPECT_EQ(effect.getPluginParameter(2)->getDisplayText(), "disable");
    effect.setParameter(2, 1.0f);
    EXPECT_EQ(effect.getPluginParameter(2)->getDisplayText(), "enable");
}

// Nine bytes as the host sees them; bytes the adapter must not write stay 'x'.
std::string hostText(void (ScriptedEffect::*query)(VstInt32, char*), ScriptedEffect& effect,
                     VstInt32 index) {
    // Eight characters plus a terminating zero, the limit these host texts have.
    char buffer[9];
    std::memset(buffer, 'x', sizeof buffer);
    (effect.*query)(index, buffer);
    // All nine bytes are kept, embedded zeros included, so the padding is compared too.
    return std::string(buffer, sizeof buffer);
}

TEST(PluginAdapterParameters, TextsReachTheHostCutToEightCharacters) {
    using Query = void (ScriptedEffect::*)(VstInt32, char*);
    const Query name = &ScriptedEffect::getParameterName;
    const Query label = &ScriptedEffect::getParameterLabel;
    const Query display = &ScriptedEffect::getParameterDisplay;
    // A single zero byte for building expected byte strings.
    const std::string z(1, '\0');
    // Valid texts are cut to eight characters and zero-padded across all nine bytes; an invalid
    // index writes "undef" and one zero and leaves the rest as 'x'.
    const struct {
        Query query;
        VstInt32 index;
        std::string bytes;
    } cases[] = {
        {name, 2, "HardLimi" + z},
        {name, 0, "InGain" + z + z + z},
        {label, 0, "dB" + z + z + z + z + z + z + z},
        {label, 2, std::string(9, '\0')},
        {display, 0, "10" + z + z + z + z + z + z + z}, // 0.5 of 0..20
        {display, 1, "-19.9" + z + z + z + z},          // 0.0075 of -20..0
        {display, 2, "disable" + z + z},
        {label, 5, "undef" + z + "xxx"},
        {name, -1, "undef" + z + "xxx"},
        {display, 3, "undef" + z + "xxx"},
    };
    EventCapture capture;
    ScriptedEffect effect;
    effect.setParameter(0, 0.5f);
    effect.setParameter(1, 0.0075f);
    for (const auto& c : cases)
        EXPECT_EQ(hostText(c.query, effect, c.index), c.bytes) << "index " << c.index;
    // Invalid indices in text queries raise no event.
    EXPECT_TRUE(capture.events().empty());
}

// An effect that left its slots empty must not crash the host's parameter calls.
TEST(PluginAdapterParameters, EmptySlotsAnswerLikeInvalidIndices) {
    EventCapture capture;
    // With false the effect keeps empty parameter slots, as the null from getPluginParameter(0)
    // below shows.
    ScriptedEffect effect(false);
    effect.setParameter(0, 0.5f);
    EXPECT_EQ(effect.getParameter(0), 0.0f);
    EXPECT_EQ(hostText(&ScriptedEffect::getParameterDisplay, effect, 0),
              std::string("undef\0xxx", 9));
    EXPECT_EQ(effect.getPluginParameter(0), nullptr);
    EXPECT_TRUE(capture.events().empty());
}

TEST(PluginAdapterParameters, PluginParameterAccessReportsInvalidIndices) {
    EventCapture capture;
    ScriptedEffect effect;
    // Unlike setParameter and getParameter, direct parameter access reports an invalid index as an
    // error event.
    EXPECT_EQ(effect.getPluginParameter(3), nullptr);
    auto* stray = new spl::PluginParameter;
    effect.setPluginParameter(-1, stray);
    delete stray; // not taken: it stays with the caller
    const auto events = capture.events();
    // Exactly one event per refused call, in call order.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::error);
    // After the adapter's suffix is stripped, each text still carries its own "(at pluginadapter,
    // ...)" site, which tells the two refusals apart.
    EXPECT_EQ(withoutSite(events[0].text), "index value is not valid. (at pluginadapter, 105) ");
    EXPECT_EQ(withoutSite(events[1].text), "index value is not valid. (at pluginadapter, 115) ");
    EXPECT_TRUE(endsWithAdapterSite(events[0].text) && endsWithAdapterSite(events[1].text));
}

TEST(PluginAdapterParameters, ListLengthMismatchIsReportedAndAnswersNeutrally) {
    EventCapture capture;
    ScriptedEffect effect;
    // Dropping one display text makes parameter 0's list lengths disagree.
    effect.getPluginParameter(0)->texts.pop_back();
    effect.setParameter(0, 0.5f);
    // The mismatch is reported as a single assertion event and the read answers the neutral 0.0.
    EXPECT_EQ(effect.getParameter(0), 0.0f);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(withoutSite(events[0].text), "assertion error (at pluginadapter, 62) ");
    EXPECT_TRUE(endsWithAdapterSite(events[0].text));
}

// ---- Identity -----------------------------------------------------------------------------

TEST(PluginAdapterIdentity, NamesAreCutToTheInterfaceLimits) {
    ScriptedEffect effect;
    // Effect and product names longer than the limits; the vendor fits unchanged.
    effect.property.effectName = std::string(40, 'e');
    effect.property.vendorName = "Kestrune";
    effect.property.productName = std::string(70, 'p');
    // 80 bytes hold the longest result, 64 characters, plus its zero with room to spare.
    char buffer[80];
    const struct {
        bool (ScriptedEffect::*query)(char*);
        std::string expected;
    } cases[] = {
        {&ScriptedEffect::getEffectName, std::string(32, 'e')},
        {&ScriptedEffect::getVendorString, "Kestrune"},
        {&ScriptedEffect::getProductString, std::string(64, 'p')},
    };
    for (const auto& c : cases) {
        // Refilled with 'x' before every query so bytes written past the end would show.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_TRUE((effect.*c.query)(buffer));
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(buffer[c.expected.size() + 1], 'x'); // nothing written past the zero byte
    }
}

TEST(PluginAdapterIdentity, VersionAndDefaults) {
    ScriptedEffect effect;
    char buffer[40];
    EXPECT_TRUE(effect.getVendorString(buffer));
    // An unset vendor answers "undef".
    EXPECT_STREQ(buffer, "undef");
    // The version fits major*10000 + minor*100 + revision: 1, 2 and 2 give 10202, and the default
    // 10000 fits major 1 with minor and revision 0.
    EXPECT_EQ(effect.getVendorVersion(), 10000);
    effect.property.majorVersion = 1;
    effect.property.minorVersion = 2;
    effect.property.revision = 2;
    EXPECT_EQ(effect.getVendorVersion(), 10202);
}

// ---- Guards and trace levels ----------------------------------------------------------

TEST(PluginAdapterGuard, AFailureInProcessingBecomesOneErrorEvent) {
    // Each script fails a different way: a read one past the clip's end and an output shortened
    // below the host block both fail the clip's check; a runtime_error keeps its own text;
    // anything else becomes "unknown error".
    const struct {
        const char* name;
        std::function<void(spl::Clip&, spl::Clip&)> script;
        std::string message; // the event text without the adapter's site
    } cases[] = {
        {"library check", [](spl::Clip& in, spl::Clip&) { in.getValue(0, in.getLength()); },
         "assertion error (at clip, 262) "},
        {"output shorter than the host block",
         [](spl::Clip&, spl::Clip& out) { out.setLength(out.getLength() - 1); },
         "assertion error (at clip, 262) "},
        {"other runtime error", [](spl::Clip&, spl::Clip&) { throw std::runtime_error("boom"); },
         "boom"},
        {"not a runtime error", [](spl::Clip&, spl::Clip&) { throw std::logic_error("x"); },
         "unknown error"},
        {"not an exception class", [](spl::Clip&, spl::Clip&) { throw 42; }, "unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture and effect per case, so each case must produce exactly one event on its
        // own.
        EventCapture capture;
        ScriptedEffect effect;
        effect.script = c.script;
        HostBlock<float> host(64);
        host.process(effect, 64);
        // A failed call writes nothing to the host's outputs; the marker stays.
        EXPECT_TRUE(host.outputsUntouched());
        const auto events = capture.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EventType::error);
        EXPECT_EQ(withoutSite(events[0].text), c.message);
        EXPECT_TRUE(endsWithAdapterSite(events[0].text)) << events[0].text;
    }
}

TEST(PluginAdapterGuard, ACaughtAssertionCarriesBothSites) {
    EventCapture capture;
    ScriptedEffect effect;
    // Channel 2 does not exist in a stereo clip, so the clip's check fails.
    effect.script = [](spl::Clip& in, spl::Clip&) { in.getValue(2, 0); };
    HostBlock<double> host(8);
    host.process(effect, 8);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    const std::string& text = events[0].text;
    // Where the check failed, two blanks, where the guard caught it.
    EXPECT_EQ(text.rfind("assertion error (at clip, 261)  (pluginadapter, ", 0), 0u) << text;
    EXPECT_TRUE(endsWithAdapterSite(text)) << text;
}

TEST(PluginAdapterGuard, TraceLevelsSwitchExactlyTheirEvents) {
    // The texts each trace level may show, in the order the effect's life produces them.
    const std::vector<std::string> construction = {
        "EffectProperty::EffectProperty()",
        "AbstractAudioEffect::AbstractAudioEffect()",
        "AbstractAudioEffect::initializeParameter()",
    };
    const std::vector<std::string> parameterCalls = {
        "AbstractAudioEffect::setParameter(1, 0.25)",
        "AbstractAudioEffect::getParameter(7)",
    };
    const std::string version = "EffectProperty::getPluginVersionVST()";
    const std::string failure = "assertion error (at clip, 262) ";
    const std::vector<std::string> destruction = {
        "AbstractAudioEffect::~AbstractAudioEffect()",
        "AbstractAudioEffect::cleanParameter()",
    };
    // Concatenates the groups in the order given, matching the expected event order.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct {
        int32_t level;
        std::vector<std::string> texts;
    } cases[] = {
        {1, join({construction, parameterCalls, {version}, {failure}, destruction})},
        {2, join({parameterCalls, {failure}})},
        {4, {failure}},
        {5, {failure}},
        {6, {}},
    };
    for (const auto& c : cases) {
        // The capture outlives the effect, so the destruction events fall within it.
        EventCapture capture(c.level);
        {
            // The effect lives in an inner scope so its destructor runs before the events are
            // read; the empty slots keep parameter traces to the calls themselves.
            ScriptedEffect effect(false);
            effect.setParameter(1, 0.25f);
            // Index 7 is invalid, yet the call is still traced at level 1 and 2.
            effect.getParameter(7);
            effect.getVendorVersion();
            effect.script = [](spl::Clip& in, spl::Clip&) { in.getValue(0, in.getLength()); };
            HostBlock<float> host(4);
            host.process(effect, 4);
        }
        std::vector<std::string> texts;
        for (const auto& event : capture.events()) {
            // Every event, information or error, ends with the adapter's site.
            EXPECT_TRUE(endsWithAdapterSite(event.text)) << event.text;
            const bool isFailure = withoutSite(event.text) == failure;
            // Only the processing failure is an error; every trace is information.
            EXPECT_EQ(event.type, isFailure ? EventType::error : EventType::information);
            texts.push_back(withoutSite(event.text));
        }
        EXPECT_EQ(texts, c.texts) << "level " << c.level;
    }
}

// ---- Audio ------------------------------------------------------------------------------

template <typename Sample>
class PluginAdapterAudio : public testing::Test {};
using Precisions = testing::Types<float, double>;
// Each typed test runs once for float and once for double buffers.
TYPED_TEST_SUITE(PluginAdapterAudio, Precisions);

// A bad input sample is zeroed in the host's buffer and reaches the effect as 0.0.
TYPED_TEST(PluginAdapterAudio, NonFiniteInputIsReplacedInTheHostBuffer) {
    using Sample = TypeParam;
    for (const double bad : {kNaN, kInf, -kInf}) {
        ScriptedEffect effect;
        std::vector<double> seen;
        // The script records every right-channel value the effect receives.
        effect.script = [&seen](spl::Clip& in, spl::Clip&) {
            for (uint32_t p = 0; p < in.getLength(); ++p)
                seen.push_back(in.getValue(1, p));
        };
        HostBlock<Sample> host(4);
        host.in[1][2] = static_cast<Sample>(bad);
        host.process(effect, 4);
        // The bad sample is zeroed in the host's own input buffer, not only in the copy the effect
        // sees.
        EXPECT_EQ(host.in[1][2], Sample(0)) << bad;
        EXPECT_EQ(host.in[1][1], Sample(-0.5));
        // Only frame 2 reaches the effect as 0.0; its neighbours keep -0.5.
        EXPECT_EQ(seen, (std::vector<double>{-0.5, -0.5, 0.0, -0.5})) << bad;
    }
}

// A bad output sample reaches the host as 0.0; so does a double too large for a float.
TYPED_TEST(PluginAdapterAudio, NonFiniteOutputReachesTheHostAsZero) {
    using Sample = TypeParam;
    // Finite as a double but beyond float's range.
    const double tooLargeForFloat = 1e300;
    for (const double bad : {kNaN, kInf, -kInf, tooLargeForFloat}) {
        ScriptedEffect effect;
        effect.script = [bad](spl::Clip&, spl::Clip& out) {
            out.setValue(0, 1, bad);
            out.setValue(1, 3, 0.5);
        };
        HostBlock<Sample> host(4);
        host.process(effect, 4);
        // A double host receives 1e300 itself; a float host receives 0, and non-finite values
        // become 0 in both.
        const Sample expected =
            std::is_same_v<Sample, double> && std::isfinite(bad) ? Sample(bad) : Sample(0);
        EXPECT_EQ(host.out[0][1], expected) << bad;
        EXPECT_EQ(host.out[1][3], Sample(0.5));
        // Frame 0 was never set by the script, yet it shows 0 rather than the marker: the effect's
        // output block starts zeroed and all of it reaches the host.
        EXPECT_EQ(host.out[0][0], Sample(0)); // the zeroed output block
    }
}

// The direct exchange moves exactly the frames asked for and refuses ranges
// beyond the block before touching anything.
TYPED_TEST(PluginAdapterAudio, HostFramesMoveExactlyTheRangesAskedFor) {
    using Sample = TypeParam;
    HostBlock<Sample> host(6);
    // A NaN in left frame 3, which the first read covers.
    host.in[0][3] = static_cast<Sample>(kNaN);
    Sample* inputs[] = {host.in[0].data(), host.in[1].data()};
    Sample* outputs[] = {host.out[0].data(), host.out[1].data()};
    const spl::HostFrames frames(inputs, outputs, 2, 2, 6);

    // Filled with 9.0 so values the read does not write stay visible.
    std::vector<double> read(6, 9.0);
    frames.readInput(2, 2, read.data());
    // Reading starts at frame 2 and takes two frames, interleaved by frame then channel: left and
    // right of frame 2, then of frame 3, whose NaN reads as 0.0.
    EXPECT_EQ(read, (std::vector<double>{0.25, -0.5, 0.0, -0.5, 9.0, 9.0}));
    EXPECT_EQ(host.in[0][3], Sample(0));

    // Interleaved like the read: frame 1 gets 0.125 and infinity, frame 2 gets -0.75 and 1e300.
    const double written[] = {0.125, kInf, -0.75, 1e300};
    frames.writeOutput(1, 2, written);
    // Zeroes both channels of frame 4 only.
    frames.writeSilence(4, 1);
    const Sample u = HostBlock<Sample>::kUntouched;
    const Sample large = std::is_same_v<Sample, double> ? Sample(1e300) : Sample(0);
    // Frames 0, 3 and 5 were not asked for and keep the marker.
    EXPECT_EQ(host.out[0], (std::vector<Sample>{u, Sample(0.125), Sample(-0.75), u, 0, u}));
    // Infinity became 0 and 1e300 survives only in double buffers.
    EXPECT_EQ(host.out[1], (std::vector<Sample>{u, Sample(0), large, u, 0, u}));

    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } refused[] = {
        {"input past the end", [&] { frames.readInput(5, 2, read.data()); },
         "assertion error (at pluginadapter, 132) "},
        {"output past the end", [&] { frames.writeOutput(0, 7, written); },
         "assertion error (at pluginadapter, 142) "},
        {"silence after the end", [&] { frames.writeSilence(7, 0); },
         "assertion error (at pluginadapter, 142) "},
    };
    // A snapshot of the outputs to prove each refusal wrote nothing before throwing.
    const auto before = host.out;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(host.out[0], before[0]);
        EXPECT_EQ(host.out[1], before[1]);
    }
}

TEST(PluginAdapterAudio, FrameCountsAtAndAroundTheLimits) {
    // 1 << 20 is 1048576, the largest frame count accepted; one more fails the clip's check.
    constexpr VstInt32 kMax = 1 << 20;
    const struct {
        VstInt32 frames;
        int processCalls;
        uint32_t lengthSeen;
        bool failure;
    } cases[] = {
        {0, 1, 0, false},       {-5, 0, 0, false},      {1, 1, 1, false},
        {kMax, 1, kMax, false}, {kMax + 1, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        EventCapture capture;
        ScriptedEffect effect;
        // At least one frame, so the buffers are never empty and a negative count is never cast to
        // a size.
        HostBlock<float> host(static_cast<std::size_t>(std::max(c.frames, 1)));
        host.process(effect, c.frames);
        EXPECT_EQ(effect.processCalls, c.processCalls);
        EXPECT_EQ(effect.lastInputLength, c.lengthSeen);
        if (c.processCalls > 0) {
            EXPECT_EQ(effect.lastInputChannels, 2u);
        }
        const auto events = capture.events();
        if (c.failure) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(withoutSite(events[0].text), "assertion error (at clip, 245) ");
        } else {
            EXPECT_TRUE(events.empty());
        }
        // Without a processing call, or after a failure, the outputs keep the marker; otherwise
        // the default script's output shows the input copied.
        if (c.frames < 1 || c.failure) {
            EXPECT_TRUE(host.outputsUntouched());
        } else {
            EXPECT_EQ(host.out[0].front(), 0.25f);
            EXPECT_EQ(host.out[1].back(), -0.5f);
        }
    }
}

// Blocks of changing sizes: every call sees exactly its own frames, zeroed output.
TEST(PluginAdapterAudio, ReusedBlocksCarryNothingOver) {
    ScriptedEffect effect;
    // Declared 16 frames, then later calls of 32 exceed it and must still see exactly their own
    // frames.
    effect.setBlockSize(16);
    bool outputWasZero = true;
    effect.script = [&](spl::Clip& in, spl::Clip& out) {
        for (uint32_t p = 0; p < out.getLength(); ++p)
            for (uint32_t c = 0; c < 2; ++c) {
                // Stays true only if every output sample of every call starts at 0, so nothing
                // from an earlier, longer block carries over.
                outputWasZero = outputWasZero && out.getValue(c, p) == 0.0;
                out.setValue(c, p, in.getValue(c, p) + 1.0);
            }
    };
    for (const VstInt32 frames : {16, 32, 8, 32, 1}) {
        HostBlock<double> host(static_cast<std::size_t>(frames));
        host.process(effect, frames);
        EXPECT_EQ(effect.lastInputLength, static_cast<uint32_t>(frames));
        // Each output is its input plus 1: 0.25 + 1 on the left, -0.5 + 1 on the right.
        EXPECT_EQ(host.out[0].back(), 1.25);
        EXPECT_EQ(host.out[1].front(), 0.5);
    }
    EXPECT_TRUE(outputWasZero);
}

TEST(PluginAdapterAudio, NullHostBuffersAreLeftAlone) {
    EventCapture capture;
    ScriptedEffect effect;
    float left[4] = {};
    // One channel pointer is null.
    float* oneMissing[] = {left, nullptr};
    effect.processReplacing(oneMissing, oneMissing, 4);
    effect.processReplacing(nullptr, nullptr, 4);
    effect.processReplacing(nullptr, nullptr, 0);
    // A null channel, null arrays or zero frames with null arrays: no processing call and no event
    // in any of them.
    EXPECT_EQ(effect.processCalls, 0);
    EXPECT_TRUE(capture.events().empty());
}

#if QUENBY_FPU_HAS_MXCSR
TEST(PluginAdapterAudio, DenormalsAreFlushedOnlyDuringTheCall) {
    ScriptedEffect effect;
    unsigned inside = 0;
    effect.script = [&inside](spl::Clip&, spl::Clip&) { inside = _mm_getcsr(); };
    // The caller's mode with the flush bits cleared, so switching them on inside the call can be
    // seen.
    const unsigned callerMode = _mm_getcsr() & ~platform::ScopedDenormalFlush::kFlushBits;
    _mm_setcsr(callerMode);
    HostBlock<float> host(4);
    host.process(effect, 4);
    const unsigned after = _mm_getcsr();
    // Inside the script both flush bits are set.
    EXPECT_EQ(inside & platform::ScopedDenormalFlush::kFlushBits,
              platform::ScopedDenormalFlush::kFlushBits);
    // Afterwards the whole register equals the caller's mode again, not only the flush bits.
    EXPECT_EQ(after, callerMode);
}
#endif

// Parameter calls on one thread while another processes; ThreadSanitizer checks
// that the shared values are accessed race-free.
TEST(PluginAdapterThreads, ParameterCallsWhileProcessing) {
    ScriptedEffect effect;
    effect.setBlockSize(64);
    std::atomic<double> lastGain{0.0};
    effect.script = [&](spl::Clip&, spl::Clip&) {
        // Read on the audio thread while the main thread writes the same parameter.
        lastGain.store(effect.getPluginParameter(0)->getCurrentValue());
    };
    std::atomic<bool> done{false};
    std::thread audio([&] {
        HostBlock<float> host(64);
        // 2000 calls give the main thread's loop time to overlap them.
        for (int i = 0; i < 2000; ++i)
            host.process(effect, 64);
        done = true;
    });
    int round = 0;
    while (!done) {
        // Values cycle from 0.0 to 1.0 in steps of 0.1.
        effect.setParameter(0, (round++ % 11) / 10.0f);
        const float value = effect.getParameter(0);
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f);
    }
    audio.join();
    // Whatever the audio thread last read lies within parameter 0's 0..20 range.
    EXPECT_GE(lastGain.load(), 0.0);
    EXPECT_LE(lastGain.load(), 20.0);
}

// The host's set-up calls on a control thread while its audio thread processes
// blocks of random sizes (run under ASan and TSan): storage the audio thread
// uses must never be resized under it. Every call gives the copy of its input,
// or silence where it met a set-up step that held the storage (possible only
// for a host that processes while it has the effect suspended).
TEST(PluginAdapterThreads, SetUpCallsWhileProcessingLeaveTheAudioStorageAlone) {
    constexpr VstInt32 kLargest = 4096;
    ScriptedEffect effect;
    std::atomic<bool> done{false};
    // The control thread repeats the host's set-up calls until the audio loop ends.
    std::thread control([&] {
        std::mt19937 random(3);
        for (int round = 0; !done.load(); ++round) {
            // Block sizes from 1 to kLargest, often differing from the frames being processed.
            effect.dispatcher(effSetBlockSize, 0, 1 + random() % kLargest, nullptr, 0.0f);
            effect.dispatcher(effSetSampleRate, 0, 0, nullptr, round % 2 ? 48000.0f : 44100.0f);
            // One round in three suspends the effect, the state in which set-up may make storage
            // ready at once.
            effect.dispatcher(effMainsChanged, 0, round % 3 == 0 ? 0 : 1, nullptr, 0.0f);
            effect.setParameter(round % 3, static_cast<float>(round % 11) / 10.0f);
            char text[9];
            effect.getParameterDisplay(round % 3, text);
            effect.getParameterName(round % 3, text);
        }
    });
    std::mt19937 random(5);
    // Sized for the largest call, so every random frame count fits.
    HostBlock<float> host(kLargest);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int calls = 0;
    bool copiedOrSilent = true;
    while (copiedOrSilent && std::chrono::steady_clock::now() < end) {
        const auto frames = static_cast<VstInt32>(1 + random() % kLargest);
        // Stamps the call number into the first left sample, so a copy of another call's input
        // would not match.
        host.in[0][0] = static_cast<float>(++calls);
        host.process(effect, frames);
        const float first = host.out[0][0];
        const float last = host.out[1][static_cast<std::size_t>(frames) - 1];
        // A copied call gives back the stamp and the right channel's -0.5 at its last frame; a
        // silent call gives 0 at both; anything else ends the loop.
        copiedOrSilent = (first == host.in[0][0] && last == -0.5f) || (first == 0 && last == 0);
    }
    done = true;
    control.join();
    // Reports the call that first gave neither a copy nor silence.
    EXPECT_TRUE(copiedOrSilent) << "call " << calls;
}

} // namespace
