// The limiter as a host sees it: both built plug-ins are loaded through their
// entry point and fed audio in many host block sizes and both precisions.
//
// The reference for every stream is the same plug-in driven with host blocks of
// exactly N frames, which regroups nothing: other block sizes may only insert
// silent frames where the host drew more frames than were ready, and must
// deliver every processed frame once, in order and unchanged.
#include "tools/hostkit/hostkit.h"
#include "tools/testsignal/musiclike.h"

#include "builds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using hostkit::Effect;
using hostkit::Host;
using hostkit::PluginLibrary;

// Normalised values that select exact entries of the parameter lists.
constexpr float kInGain10Db = 0.5f;       // entry 100 of 0..20 dB
constexpr float kCeilingMinus10Db = 0.5f; // entry 100 of -20..0 dB
constexpr float kHardLimitOn = 1.0f;

// A stereo signal kept de-interleaved, in the host's sample type.
template <typename Sample>
struct Stereo {
    std::vector<Sample> left, right;

    static Stereo fromInterleaved(const std::vector<double>& interleaved) {
        Stereo s;
        for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
            s.left.push_back(static_cast<Sample>(interleaved[i]));
            s.right.push_back(static_cast<Sample>(interleaved[i + 1]));
        }
        return s;
    }
    std::size_t frames() const { return left.size(); }
};

// Drives one effect instance through a sequence of host block sizes (repeated
// until the signal is used up; the last call may be shorter). In place, the host
// hands its output buffers as the input buffers too, as many hosts do.
template <typename Sample>
Stereo<Sample> render(const Effect& effect, const Stereo<Sample>& input,
                      const std::vector<uint32_t>& blockSizes, bool inPlace = false) {
    Stereo<Sample> output;
    output.left.resize(input.frames());
    output.right.resize(input.frames());
    std::vector<Sample> inLeft, inRight;
    std::size_t start = 0;
    for (std::size_t call = 0; start < input.frames(); ++call) {
        const std::size_t frames =
            std::min<std::size_t>(blockSizes[call % blockSizes.size()], input.frames() - start);
        // Hosts hand over their own buffers; the effect may rewrite bad input there.
        inLeft.assign(input.left.begin() + start, input.left.begin() + start + frames);
        inRight.assign(input.right.begin() + start, input.right.begin() + start + frames);
        Sample* outputs[] = {output.left.data() + start, output.right.data() + start};
        Sample* inputs[] = {inLeft.data(), inRight.data()};
        if (inPlace) {
            std::copy(inLeft.begin(), inLeft.end(), outputs[0]);
            std::copy(inRight.begin(), inRight.end(), outputs[1]);
            inputs[0] = outputs[0];
            inputs[1] = outputs[1];
        }
        if constexpr (std::is_same_v<Sample, float>)
            effect.processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
        else
            effect.processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(frames));
        start += frames;
    }
    return output;
}

class LimiterPlugin : public testing::TestWithParam<Build> {
public:
    // A new instance, set up as a host does; a block size of 0 declares none.
    std::unique_ptr<Effect> instantiate(uint32_t declaredBlockSize = 0) {
        auto effect = std::make_unique<Effect>(host.instantiate(library.entryPoint()));
        EXPECT_TRUE(effect->valid());
        effect->dispatch(effOpen);
        effect->dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        if (declaredBlockSize > 0)
            effect->dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(declaredBlockSize));
        effect->dispatch(effMainsChanged, 0, 1);
        return effect;
    }

    uint32_t blockLength() const { return GetParam().blockLength; }

    PluginLibrary library{GetParam().path};
    Host host;
};

// Music-like material with peaks above full scale, long enough for several
// limiter blocks of either build.
std::vector<double> material(uint32_t frames, uint32_t seed = 7) {
    testsignal::MusicLikeOptions options;
    options.seed = seed;
    return testsignal::musicLikeStereo(frames, options);
}

// What a host receives from an effect that was not primed: the processed stream
// `reference` (rendered with blocks of exactly N frames) unchanged until the
// first call that draws more frames than the FIFOs have completed (the first
// whose end is not on a block boundary); that call starts with N - 1 frames of
// silence, its shortfall topped up so that no later call can be short, and the
// stream carries on behind them.
template <typename Sample>
Stereo<Sample> expectedWithShortfall(const Stereo<Sample>& reference,
                                     const std::vector<uint32_t>& blockSizes, uint32_t n) {
    std::size_t before = 0; // frames delivered before the first short call
    for (std::size_t call = 0; before < reference.frames(); ++call) {
        const std::size_t frames = blockSizes[call % blockSizes.size()];
        if ((before + frames) % n != 0)
            break;
        before += frames;
    }
    Stereo<Sample> expected = reference;
    for (auto* channel : {&expected.left, &expected.right}) {
        channel->insert(channel->begin() +
                            static_cast<std::ptrdiff_t>(std::min(before, channel->size())),
                        n - 1, Sample(0));
        channel->resize(reference.frames());
    }
    return expected;
}

std::vector<uint32_t> randomBlockSizes(uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<uint32_t> size(1, 5000);
    std::vector<uint32_t> sizes(400);
    for (auto& s : sizes)
        s = size(generator);
    return sizes;
}

template <typename Sample>
void expectStreamRegroupedFaithfully(LimiterPlugin& test, const Build& build) {
    const uint32_t n = build.blockLength;
    const auto input = Stereo<Sample>::fromInterleaved(material(12 * 4096 + 123));
    auto referenceEffect = test.instantiate();
    const Stereo<Sample> reference = render(*referenceEffect, input, {n});

    const std::vector<std::vector<uint32_t>> sequences = {{1},    {63},   {512},
                                                          {4096}, {8192}, randomBlockSizes(11)};
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.size() == 1 ? std::to_string(sequence[0]) : "random 1..5000");
        auto effect = test.instantiate();
        const Stereo<Sample> output = render(*effect, input, sequence);
        const Stereo<Sample> expected = expectedWithShortfall(reference, sequence, n);
        ASSERT_EQ(output.left, expected.left);
        ASSERT_EQ(output.right, expected.right);
        if (&sequence == &sequences.back()) {
            SCOPED_TRACE("in place");
            auto inPlaceEffect = test.instantiate();
            const Stereo<Sample> inPlace = render(*inPlaceEffect, input, sequence, true);
            ASSERT_EQ(inPlace.left, expected.left);
            ASSERT_EQ(inPlace.right, expected.right);
        }
    }
}

TEST_P(LimiterPlugin, RegroupsAnyHostBlockSizeWithoutLosingOrAlteringFrames) {
    expectStreamRegroupedFaithfully<float>(*this, GetParam());
    expectStreamRegroupedFaithfully<double>(*this, GetParam());
}

// Where a lone pulse below the ceiling comes out: the limiter leaves it alone,
// so its output position minus its input position is the effect's delay.
template <typename Sample>
std::size_t measuredDelay(const Effect& effect, uint32_t hostBlock, std::size_t pulseAt,
                          std::size_t frames) {
    Stereo<Sample> input;
    input.left.assign(frames, Sample(0));
    input.right.assign(frames, Sample(0));
    input.left[pulseAt] = Sample(0.5);
    input.right[pulseAt] = Sample(-0.25);
    const Stereo<Sample> output = render(effect, input, {hostBlock});
    const auto peak = std::max_element(output.left.begin(), output.left.end());
    EXPECT_EQ(*peak, Sample(0.5));
    const auto at = static_cast<std::size_t>(peak - output.left.begin());
    EXPECT_EQ(output.right[at], Sample(-0.25));
    return at - pulseAt;
}

TEST_P(LimiterPlugin, MeasuredDelayEqualsReportedLatency) {
    const uint32_t n = blockLength();
    struct Case {
        uint32_t hostBlock;
        uint32_t classicDelay; // the unprimed FIFO's delay, where it is constant
    };
    const Case cases[] = {{n, n}, {2 * n, n}, {n / 8, 2 * n - n / 8}, {1000, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostBlock);
        auto effect = instantiate(c.hostBlock);
        const auto reported = static_cast<std::size_t>(effect->aeffect()->initialDelay);
        const std::size_t pulseAt = 3 * static_cast<std::size_t>(n) + 17;
        const std::size_t frames = pulseAt + 3 * std::max<std::size_t>(n, c.hostBlock);
        EXPECT_EQ(measuredDelay<float>(*effect, c.hostBlock, pulseAt, frames), reported);
        if (c.classicDelay != 0) {
            EXPECT_EQ(reported, c.classicDelay);
        }
    }
    // Without a declared block size the effect reports one block.
    EXPECT_EQ(instantiate()->aeffect()->initialDelay, static_cast<VstInt32>(n));
}

TEST_P(LimiterPlugin, LatencyIsFixedOnceProcessingHasStarted) {
    auto effect = instantiate(1000);
    const VstInt32 reported = effect->aeffect()->initialDelay;
    const auto input = Stereo<float>::fromInterleaved(material(5000));
    render(*effect, input, {1000});
    effect->dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(blockLength()));
    EXPECT_EQ(effect->aeffect()->initialDelay, reported);
}

// Suspend and resume (effMainsChanged) keep what the effect holds for its audio,
// the FIFOs and the limiter's window, and the latency: a stream with a suspend,
// a new block size and a resume in the middle comes out exactly as without.
TEST_P(LimiterPlugin, SuspendAndResumeKeepTheStream) {
    const auto input = Stereo<float>::fromInterleaved(material(10 * 4096 + 500));
    const Stereo<float> uninterrupted = render(*instantiate(1000), input, {1000});

    auto effect = instantiate(1000);
    const VstInt32 reported = effect->aeffect()->initialDelay;
    const std::size_t half = input.frames() / 2000 * 1000;
    Stereo<float> first, second;
    first.left.assign(input.left.begin(), input.left.begin() + half);
    first.right.assign(input.right.begin(), input.right.begin() + half);
    second.left.assign(input.left.begin() + half, input.left.end());
    second.right.assign(input.right.begin() + half, input.right.end());
    Stereo<float> output = render(*effect, first, {1000});
    effect->dispatch(effMainsChanged, 0, 0);
    effect->dispatch(effSetBlockSize, 0, 2048);
    effect->dispatch(effMainsChanged, 0, 1);
    const Stereo<float> rest = render(*effect, second, {1000});
    output.left.insert(output.left.end(), rest.left.begin(), rest.left.end());
    output.right.insert(output.right.end(), rest.right.begin(), rest.right.end());
    EXPECT_EQ(output.left, uninterrupted.left);
    EXPECT_EQ(output.right, uninterrupted.right);
    EXPECT_EQ(effect->aeffect()->initialDelay, reported);
}

// ---- Latency under the call patterns of real hosts -----------------------------------

// A host's calls: a declared block size (0: none) and the frames of each call.
struct HostPattern {
    std::string name;
    uint32_t declared;
    std::vector<uint32_t> calls;
};

// Cycles of `cycle` frames for `frames` frames in all, each cut in two where
// `cutAt(position, cycle)` answers a point inside it (0: not cut).
template <typename CutAt>
std::vector<uint32_t> cycles(uint32_t cycle, std::size_t frames, CutAt cutAt) {
    std::vector<uint32_t> calls;
    for (std::size_t position = 0; position < frames; position += cycle) {
        const uint32_t cut = cutAt(position, cycle);
        if (cut > 0 && cut < cycle) {
            calls.push_back(cut);
            calls.push_back(cycle - cut);
        } else {
            calls.push_back(cycle);
        }
    }
    return calls;
}

// The patterns seen from hosts at 1024-frame cycles (and a host that declares
// one size and uses another, or declares nothing).
std::vector<HostPattern> hostPatterns(std::size_t frames) {
    const auto uncut = [](std::size_t, uint32_t) { return 0u; };
    std::mt19937 random(23);
    // The transport starts, and later locates while rolling: the first cycle
    // after each comes in two calls.
    // The locate falls in the last quarter of a 4096-frame block, where a split
    // call of the standard build draws more than is ready.
    const std::size_t locate = frames / 8192 * 4096 + 3072;
    const auto roll = [locate](std::size_t position, uint32_t) {
        return position == 0 || position == locate ? 300u : 0u;
    };
    // An automation point inside every fourth cycle on average.
    const auto automation = [&random](std::size_t, uint32_t cycle) {
        return random() % 4 == 0 ? 1 + static_cast<uint32_t>(random() % (cycle - 1)) : 0u;
    };
    // A loop of 10000 frames: the cycle that crosses its end wraps there.
    const auto loop = [](std::size_t position, uint32_t cycle) {
        const auto inLoop = static_cast<uint32_t>(position % 10000);
        return inLoop + cycle > 10000 ? 10000 - inLoop : 0u;
    };
    return {
        {"declared and kept (1024)", 1024, cycles(1024, frames, uncut)},
        {"declared and kept (1000)", 1000, cycles(1000, frames, uncut)},
        {"transport start and locate", 1024, cycles(1024, frames, roll)},
        {"automation points", 1024, cycles(1024, frames, automation)},
        {"loop wraps", 1024, cycles(1024, frames, loop)},
        {"smaller blocks than declared", 1024, cycles(256, frames, uncut)},
        {"never declares", 0, cycles(1024, frames, uncut)},
    };
}

// Audio 20 dB below the ceiling and never zero: the limiter passes it unchanged,
// so each output frame is either inserted silence, the limiter's initial
// look-ahead (zeros) or one input frame, which shows where it came from.
template <typename Sample>
Stereo<Sample> quietNonZero(std::size_t frames) {
    std::mt19937 random(31);
    std::uniform_real_distribution<double> magnitude(0.01, 0.09);
    Stereo<Sample> s;
    for (std::size_t f = 0; f < frames; ++f) {
        s.left.push_back(
            static_cast<Sample>(random() % 2 ? magnitude(random) : -magnitude(random)));
        s.right.push_back(
            static_cast<Sample>(random() % 2 ? magnitude(random) : -magnitude(random)));
    }
    return s;
}

// Runs one pattern: every output frame that carries audio must be the next input
// frame, exactly, delayed by the latency the effect reports after that call. The
// report starts at what the declaration gives. Until a call draws more frames
// than are ready, the effect inserts N - gcd(n, N) frames of silence in all
// (none undeclared) and never calls the host; from that call on it has inserted
// N - 1, reports 2N - 1, and has told the host once (audioMasterIOChanged).
template <typename Sample>
void expectLatencyHolds(LimiterPlugin& test, const HostPattern& pattern, bool& sawSwitch,
                        bool& sawNoSwitch) {
    const uint32_t n = test.blockLength();
    const auto declaredLatency = pattern.declared > 0 ? n + (n - std::gcd(pattern.declared, n)) : n;
    const uint32_t priming = declaredLatency - n;
    bool shortfall = false; // a call whose end leaves more frames owed than are ready
    std::size_t written = 0;
    for (const uint32_t frames : pattern.calls) {
        written += frames;
        shortfall = shortfall || written % n > priming;
    }

    test.host.clearCalls();
    auto effect = test.instantiate(pattern.declared);
    EXPECT_EQ(effect->aeffect()->initialDelay, static_cast<VstInt32>(declaredLatency));
    const auto input = quietNonZero<Sample>(written);
    Stereo<Sample> output;
    output.left.resize(written);
    output.right.resize(written);
    std::vector<Sample> inLeft, inRight;
    std::size_t start = 0, next = 0, zeros = 0;
    VstInt32 reported = 0;
    for (const uint32_t frames : pattern.calls) {
        inLeft.assign(input.left.begin() + start, input.left.begin() + start + frames);
        inRight.assign(input.right.begin() + start, input.right.begin() + start + frames);
        Sample* inputs[] = {inLeft.data(), inRight.data()};
        Sample* outputs[] = {output.left.data() + start, output.right.data() + start};
        if constexpr (std::is_same_v<Sample, float>)
            effect->processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
        else
            effect->processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(frames));
        reported = effect->aeffect()->initialDelay;
        for (std::size_t t = start; t < start + frames; ++t) {
            if (output.left[t] == Sample(0) && output.right[t] == Sample(0)) {
                ++zeros;
                continue;
            }
            ASSERT_EQ(output.left[t], input.left[next]) << "frame " << t;
            ASSERT_EQ(output.right[t], input.right[next]) << "frame " << t;
            ASSERT_EQ(t - next, static_cast<std::size_t>(reported)) << "measured delay at " << t;
            ++next;
        }
        start += frames;
    }
    ASSERT_GT(next, 0u) << "no audio came through";
    const std::size_t inserted = zeros - n; // less the look-ahead's zeros
    const std::vector<hostkit::HostCall> calls = test.host.calls();
    const auto ioChanged = std::count_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.opcode == audioMasterIOChanged;
    });
    if (shortfall) {
        EXPECT_EQ(inserted, n - 1);
        EXPECT_EQ(reported, static_cast<VstInt32>(2 * n - 1));
        EXPECT_EQ(ioChanged, 1);
        sawSwitch = true;
    } else {
        EXPECT_EQ(inserted, priming);
        EXPECT_EQ(reported, static_cast<VstInt32>(declaredLatency));
        EXPECT_EQ(ioChanged, 0);
        sawNoSwitch = true;
    }
}

TEST_P(LimiterPlugin, LatencyHoldsUnderTheCallPatternsOfRealHosts) {
    bool sawSwitch = false, sawNoSwitch = false;
    for (const HostPattern& pattern :
         hostPatterns(std::max<std::size_t>(16 * blockLength(), 65536) + 4321)) {
        SCOPED_TRACE(pattern.name);
        expectLatencyHolds<float>(*this, pattern, sawSwitch, sawNoSwitch);
        expectLatencyHolds<double>(*this, pattern, sawSwitch, sawNoSwitch);
    }
    EXPECT_TRUE(sawSwitch && sawNoSwitch) << "the table must show both outcomes";
}

template <typename Sample>
void expectNeverAboveCeiling(const Effect& effect) {
    const auto input = Stereo<Sample>::fromInterleaved(material(10 * 4096));
    effect.setParameter(0, kInGain10Db);
    effect.setParameter(1, kCeilingMinus10Db);
    effect.setParameter(2, kHardLimitOn);
    const Stereo<Sample> output = render(effect, input, {1000});
    const auto ceiling = static_cast<Sample>(std::pow(10.0, -10.0 / 20.0));
    Sample loudest = 0;
    for (const auto* channel : {&output.left, &output.right})
        for (const Sample v : *channel)
            loudest = std::max(loudest, std::abs(v));
    EXPECT_LE(loudest, ceiling);
    EXPECT_GT(loudest, ceiling * Sample(0.9)) << "the limiter should be working hard here";
}

TEST_P(LimiterPlugin, HardLimitKeepsEverySampleWithinTheCeiling) {
    expectNeverAboveCeiling<float>(*instantiate(1000));
    expectNeverAboveCeiling<double>(*instantiate(1000));
}

template <typename Sample>
void expectFiniteOutputFromNonFiniteInput(const Effect& effect) {
    auto input = Stereo<Sample>::fromInterleaved(material(6 * 4096));
    const Sample bad[] = {std::numeric_limits<Sample>::quiet_NaN(),
                          std::numeric_limits<Sample>::infinity(),
                          -std::numeric_limits<Sample>::infinity()};
    for (std::size_t f = 100; f < input.frames(); f += 997) {
        input.left[f] = bad[f % 3];
        input.right[f + 1 < input.frames() ? f + 1 : f] = bad[(f + 1) % 3];
    }
    const Stereo<Sample> output = render(effect, input, {777});
    for (const auto* channel : {&output.left, &output.right})
        for (const Sample v : *channel)
            ASSERT_TRUE(std::isfinite(v));
}

TEST_P(LimiterPlugin, OutputIsFiniteWhateverTheInput) {
    expectFiniteOutputFromNonFiniteInput<float>(*instantiate());
    expectFiniteOutputFromNonFiniteInput<double>(*instantiate());
}

// Two instances processing at the same time on two threads give what each gives
// alone, while a third thread keeps changing the parameters of a third
// instance: instances share nothing (run under ThreadSanitizer too).
TEST_P(LimiterPlugin, InstancesOnSeparateThreadsStayIndependent) {
    const auto input = Stereo<float>::fromInterleaved(material(8 * 4096));
    const auto alone = render(*instantiate(512), input, {512});

    auto first = instantiate(512);
    auto second = instantiate(512);
    auto third = instantiate(512);
    Stereo<float> firstOut, secondOut;
    std::atomic<bool> done{false};
    std::thread automation([&] {
        for (int i = 0; !done.load(); ++i) {
            third->setParameter(i % 3, static_cast<float>(i % 11) / 10.0f);
            third->getParameter((i + 1) % 3);
        }
    });
    std::thread thirdAudio([&] { render(*third, input, {512}); });
    std::thread one([&] { firstOut = render(*first, input, {512}); });
    std::thread two([&] { secondOut = render(*second, input, {512}); });
    one.join();
    two.join();
    thirdAudio.join();
    done = true;
    automation.join();
    EXPECT_EQ(firstOut.left, alone.left);
    EXPECT_EQ(firstOut.right, alone.right);
    EXPECT_EQ(secondOut.left, alone.left);
    EXPECT_EQ(secondOut.right, alone.right);
}

// A host's set-up calls on its control thread while its audio thread processes
// blocks of random sizes in both precisions (run under ASan and TSan): storage
// the audio thread uses is never resized under it. Each round starts a new
// instance, so the first processing calls, which fix the latency, meet the
// set-up calls too.
TEST_P(LimiterPlugin, SetUpCallsDuringProcessingAreSafe) {
    const auto input = Stereo<double>::fromInterleaved(material(3000));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (uint32_t round = 0; std::chrono::steady_clock::now() < end; ++round) {
        auto effect = instantiate();
        std::atomic<bool> done{false};
        std::thread control([&] {
            std::mt19937 random(round);
            for (int i = 0; !done.load(); ++i) {
                effect->dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(1 + random() % 8192));
                effect->dispatch(effSetSampleRate, 0, 0, nullptr, i % 2 ? 48000.0f : 44100.0f);
                effect->dispatch(effMainsChanged, 0, i % 3 == 0 ? 0 : 1);
                effect->setParameter(i % 3, static_cast<float>(random() % 11) / 10.0f);
                effect->getParameter((i + 1) % 3);
                effect->text(effGetParamDisplay, i % 3);
                effect->text(effGetParamName, (i + 2) % 3);
            }
        });
        std::mt19937 random(1000 + round);
        Stereo<float> floatOut = Stereo<float>::fromInterleaved(material(3000));
        Stereo<double> doubleOut = input;
        std::vector<float> floatIn[2];
        std::vector<double> doubleIn[2];
        bool finite = true;
        for (int call = 0; call < 64 && finite && std::chrono::steady_clock::now() < end; ++call) {
            const auto frames = static_cast<std::size_t>(1 + random() % 3000);
            if (call % 2 == 0) {
                floatIn[0].assign(input.left.begin(), input.left.end());
                floatIn[1].assign(input.right.begin(), input.right.end());
                float* inputs[] = {floatIn[0].data(), floatIn[1].data()};
                float* outputs[] = {floatOut.left.data(), floatOut.right.data()};
                effect->processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
                finite = std::all_of(outputs, outputs + 2, [&](const float* channel) {
                    return std::all_of(channel, channel + frames,
                                       [](float v) { return std::isfinite(v); });
                });
            } else {
                doubleIn[0] = input.left;
                doubleIn[1] = input.right;
                double* inputs[] = {doubleIn[0].data(), doubleIn[1].data()};
                double* outputs[] = {doubleOut.left.data(), doubleOut.right.data()};
                effect->processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(frames));
                finite = std::all_of(outputs, outputs + 2, [&](const double* channel) {
                    return std::all_of(channel, channel + frames,
                                       [](double v) { return std::isfinite(v); });
                });
            }
        }
        done = true;
        control.join();
        ASSERT_TRUE(finite) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LimiterPlugin, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                             return buildName(info.param);
                         });

} // namespace
