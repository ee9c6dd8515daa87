#include "limiter/QuenbyLimiter.h"

#include "reference_limiter.h"

#include "spl/util.h"
#include "tools/testsignal/musiclike.h"

#include "errormessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using spl::DefaultClip;

// Music-like stereo material (peaks above 0 dBFS) with digital silence in its middle
// tenth, interleaved.
std::vector<double> music(uint32_t frames, uint32_t seed) {
    testsignal::MusicLikeOptions options;
    options.seed = seed;
    options.peakLevel = 2.5;
    std::vector<double> signal = testsignal::musicLikeStereo(frames, options);
    const std::size_t silence = 2 * std::size_t{frames / 2};
    std::fill(signal.begin() + silence, signal.begin() + silence + 2 * std::size_t{frames / 10},
              0.0);
    return signal;
}

// A stereo block of n frames holding interleaved samples from `source` at `frame`.
DefaultClip blockFrom(const std::vector<double>& source, uint32_t frame, uint32_t n) {
    DefaultClip block(n, 2);
    for (uint32_t p = 0; p < n; ++p)
        for (uint32_t ch = 0; ch < 2; ++ch)
            block.setValue(ch, p, source[2 * std::size_t{frame + p} + ch]);
    return block;
}

// A stereo block of silence with single samples set: {channel, frame, value}.
struct Sample {
    uint32_t channel;
    uint32_t frame;
    double value;
};
DefaultClip blockWith(uint32_t n, std::initializer_list<Sample> samples) {
    DefaultClip block(n, 2);
    for (const Sample& s : samples)
        block.setValue(s.channel, s.frame, s.value);
    return block;
}

std::vector<double> interleaved(const DefaultClip& clip) {
    std::vector<double> out;
    clip.getInterleaved(out);
    return out;
}

// ---- Construction -----------------------------------------------------------------

TEST(QuenbyLimiterConstruction, RejectsBlockLengthsThatAreNotUsablePowersOfTwo) {
    for (uint32_t n : {0u, 1u, 3u, 6u, 4095u, 4097u, 2 * QuenbyLimiter::kMaxBlockLength}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(messageOf([&] { QuenbyLimiter limiter(n); }),
                  "assertion error (at QuenbyLimiterVST, 24) ");
    }
}

TEST(QuenbyLimiterConstruction, FirstBlockOutIsSilenceWhateverCameIn) {
    for (uint32_t n : {2u, 512u, 4096u}) {
        SCOPED_TRACE(n);
        QuenbyLimiter limiter(n);
        EXPECT_EQ(limiter.getChannels(), 2u);
        EXPECT_EQ(limiter.getBlockLength(), n);
        EXPECT_EQ(limiter.getMaxReduction(), 1.0);

        const std::vector<double> loud = music(n, 7);
        DefaultClip block = blockFrom(loud, 0, n);
        limiter.inGain = 20.0;
        limiter.process(block);
        EXPECT_EQ(interleaved(block), std::vector<double>(2 * std::size_t{n}, 0.0));
    }
}

// ---- Worked figures, for both block lengths -------------------------------------

class LimiterFigures : public ::testing::TestWithParam<uint32_t> {
protected:
    uint32_t n = GetParam();
    QuenbyLimiter limiter{GetParam()};
};

TEST_P(LimiterFigures, SilenceInGivesSilenceOut) {
    limiter.inGain = 20.0;
    limiter.ceiling = -20.0;
    for (int call = 0; call < 3; ++call) {
        DefaultClip block(n, 2);
        limiter.process(block);
        EXPECT_EQ(interleaved(block), std::vector<double>(2 * std::size_t{n}, 0.0));
        EXPECT_EQ(limiter.getMaxReduction(), 1.0);
    }
}

TEST_P(LimiterFigures, BelowCeilingOutputIsGainedInputDelayedByOneBlock) {
    struct Case {
        double inGainDb;
        double ceilingDb;
        double peak; // largest input magnitude
    };
    for (const Case& tc : {Case{0.0, 0.0, 0.999}, Case{6.0, 0.0, 0.5}, Case{20.0, 0.0, 0.0999},
                           Case{0.0, -20.0, 0.0999}, Case{6.0, -6.0, 0.25}}) {
        SCOPED_TRACE(tc.inGainDb);
        SCOPED_TRACE(tc.ceilingDb);
        QuenbyLimiter fresh(n);
        fresh.inGain = tc.inGainDb;
        fresh.ceiling = tc.ceilingDb;
        std::vector<double> signal = music(4 * n, 3);
        double largest = 0.0;
        for (double v : signal)
            largest = std::max(largest, std::fabs(v));
        for (double& v : signal)
            v *= tc.peak / largest;

        const double gain = spl::decibelsToGain(tc.inGainDb);
        for (uint32_t call = 1; call < 4; ++call) {
            DefaultClip block = blockFrom(signal, call * n, n);
            fresh.process(block);
            std::vector<double> expected(signal.begin() + 2 * std::size_t{(call - 1) * n},
                                         signal.begin() + 2 * std::size_t{call * n});
            for (double& v : expected)
                v *= gain;
            if (call == 1)
                expected.assign(expected.size(), 0.0);
            ASSERT_EQ(interleaved(block), expected) << "call " << call;
            EXPECT_EQ(fresh.getMaxReduction(), 1.0);
        }
    }
}

// The last peak of a call receives no gain from the curve: a lone 2.0 in silence
// leaves unchanged unless the hard clip is on.
TEST_P(LimiterFigures, LoneSampleAboveCeilingPassesTheCurveAndMeetsTheHardClip) {
    struct Case {
        uint32_t frame;
        double value;
        bool hardLimit;
        double expected;
    };
    for (const Case& tc :
         {Case{0, 2.0, false, 2.0}, Case{1, 2.0, false, 2.0}, Case{17, -2.0, false, -2.0},
          Case{n - 1, 2.0, false, 2.0}, Case{0, 2.0, true, 1.0}, Case{1, -2.0, true, -1.0},
          Case{17, 2.0, true, 1.0}, Case{n - 1, 2.0, true, 1.0}}) {
        SCOPED_TRACE(tc.frame);
        SCOPED_TRACE(tc.hardLimit);
        QuenbyLimiter fresh(n);
        fresh.hardLimit = tc.hardLimit;
        DefaultClip block = blockWith(n, {{0, tc.frame, tc.value}});
        fresh.process(block);
        DefaultClip next(n, 2);
        fresh.process(next);
        std::vector<double> expected(2 * std::size_t{n}, 0.0);
        expected[2 * std::size_t{tc.frame}] = tc.expected;
        EXPECT_EQ(interleaved(next), expected);
    }
}

// A peak near the block boundary that ended one call's curve opens the next call's:
// 2.0 at frame f of one block, 1.0 at frame 4 of the next, so the 2.0 leaves at
// exactly the ceiling. At f = 0 it is the window's opening peak in the second call;
// from f = 1 on the scan must find it again, at f = N - 1 only in the second call.
TEST_P(LimiterFigures, PeakAtBlockEdgeOpensTheNextCallsCurve) {
    for (uint32_t frame : {0u, 1u, 2u, n - 2, n - 1}) {
        SCOPED_TRACE(frame);
        QuenbyLimiter fresh(n);
        DefaultClip first = blockWith(n, {{0, frame, 2.0}, {1, frame, -2.0}});
        fresh.process(first);
        DefaultClip second = blockWith(n, {{0, 4, 1.0}, {1, 4, -1.0}});
        fresh.process(second);
        std::vector<double> expected(2 * std::size_t{n}, 0.0);
        expected[2 * std::size_t{frame}] = 1.0;
        expected[2 * std::size_t{frame} + 1] = -1.0;
        EXPECT_EQ(interleaved(second), expected);
    }
}

// Short shapes in silence from frame 10 on, in each channel, and how they leave one
// call later. Peaks 2.0 and 1.0 four frames apart: the gain ramps from 0.5 to 1.0
// between them, so 1.8 midway leaves as 1.35, above the ceiling unless the hard clip
// is on. A zero sample or a plateau is never a peak, so it bends no ramp.
TEST_P(LimiterFigures, GainRampsLinearlyBetweenPeaks) {
    struct Case {
        const char* what;
        bool hardLimit;
        std::vector<double> in;
        std::vector<double> out;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"ramp",            false, {2.0, 1.9, 1.8, 0.9, 1.0}, {1.0, 1.1875, 1.35, 0.7875, 1.0}},
        {"ramp, hard clip", true,  {2.0, 1.9, 1.8, 0.9, 1.0}, {1.0, 1.0, 1.0, 0.7875, 1.0}},
        {"negative ramp",   false, {-2.0, -1.9, -1.8, -0.9, -1.0},
                                   {-1.0, -1.1875, -1.35, -0.7875, -1.0}},
        {"zero in between", false, {2.0, 1.0, 0.0, 1.0, 0.5}, {1.0, 2.0 / 3.0, 0.0, 1.0, 0.5}},
        {"plateau",         false, {2.0, 2.0, 1.0, 0.5, 1.0}, {2.0, 2.0, 1.0, 0.5, 1.0}},
    };
    // clang-format on
    for (const Case& tc : cases) {
        for (uint32_t channel : {0u, 1u}) {
            SCOPED_TRACE(tc.what);
            SCOPED_TRACE(channel);
            QuenbyLimiter fresh(n);
            fresh.hardLimit = tc.hardLimit;
            DefaultClip block(n, 2);
            for (uint32_t k = 0; k < tc.in.size(); ++k)
                block.setValue(channel, 10 + k, tc.in[k]);
            fresh.process(block);
            DefaultClip next(n, 2);
            fresh.process(next);

            for (uint32_t p = 0; p < n; ++p) {
                const bool inShape = p >= 10 && p < 10 + tc.out.size();
                EXPECT_DOUBLE_EQ(next.getValue(channel, p), inShape ? tc.out[p - 10] : 0.0)
                    << "frame " << p;
                EXPECT_EQ(next.getValue(1 - channel, p), 0.0);
            }
        }
    }
}

TEST_P(LimiterFigures, LoudLeftChannelLeavesRightChannelUntouched) {
    std::vector<double> signal = music(3 * n, 11);
    for (std::size_t p = 0; p < 3 * std::size_t{n}; ++p) {
        signal[2 * p] = 4.0 * std::sin(0.013 * static_cast<double>(p)) + signal[2 * p];
        signal[2 * p + 1] = 0.3 * std::sin(0.05 * static_cast<double>(p));
    }
    double smallest = 1.0;
    for (uint32_t call = 0; call < 3; ++call) {
        DefaultClip block = blockFrom(signal, call * n, n);
        limiter.process(block);
        smallest = std::min(smallest, limiter.getMaxReduction());
        if (call == 0)
            continue;
        for (uint32_t p = 0; p < n; ++p)
            ASSERT_EQ(block.getValue(1, p), signal[2 * std::size_t{(call - 1) * n + p} + 1]);
    }
    EXPECT_LT(smallest, 0.5);
}

// maxReduction is the smallest gain over both channels of the most recent call only.
TEST_P(LimiterFigures, MaxReductionIsSmallestGainOfTheLastCall) {
    struct Call {
        std::vector<Sample> samples;
        double maxReduction;
    };
    const std::vector<Call> calls = {
        {{{0, 10, 4.0}, {0, 20, 1.0}, {1, 40, -5.0}, {1, 50, -1.0}}, 0.2},
        {{}, 1.0}, // peaks only in the outgoing half, each already the last of its list
        {{{0, 5, 2.0}, {0, 9, 1.0}}, 0.5},
        {{}, 1.0},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        DefaultClip block(n, 2);
        for (const Sample& s : calls[i].samples)
            block.setValue(s.channel, s.frame, s.value);
        limiter.process(block);
        EXPECT_DOUBLE_EQ(limiter.getMaxReduction(), calls[i].maxReduction) << "call " << i;
    }
}

// ---- Failures leave the limiter as it was ---------------------------------------

// Feeds the same valid blocks to `limiter` and to a twin, runs `bad` on the limiter
// in between, and expects both to go on producing identical output.
void expectStateUnchangedBy(uint32_t n, const std::function<void(QuenbyLimiter&)>& bad) {
    const std::vector<double> signal = music(4 * n, 5);
    QuenbyLimiter limiter(n);
    QuenbyLimiter twin(n);
    for (QuenbyLimiter* l : {&limiter, &twin}) {
        l->inGain = 6.0;
        l->ceiling = -3.0;
    }
    for (uint32_t call = 0; call < 4; ++call) {
        if (call == 2)
            bad(limiter);
        DefaultClip a = blockFrom(signal, call * n, n);
        DefaultClip b = blockFrom(signal, call * n, n);
        limiter.process(a);
        twin.process(b);
        ASSERT_EQ(interleaved(a), interleaved(b)) << "call " << call;
        ASSERT_EQ(limiter.getMaxReduction(), twin.getMaxReduction());
        for (uint32_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ(limiter.getLastPeakPosition(ch), twin.getLastPeakPosition(ch));
    }
}

TEST_P(LimiterFigures, BlockOfWrongLengthFailsBeforeAnythingChanges) {
    for (uint32_t length : {n - 1, n + 1}) {
        SCOPED_TRACE(length);
        expectStateUnchangedBy(n, [&](QuenbyLimiter& l) {
            DefaultClip bad(length, 2);
            bad.setValue(0, 0, 0.5);
            EXPECT_EQ(messageOf([&] { l.process(bad); }),
                      "assertion error (at QuenbyLimiterVST, 72) ");
            EXPECT_EQ(bad.getValue(0, 0), 0.5); // no input gain applied either
        });
    }
}

TEST_P(LimiterFigures, BlockOfWrongChannelCountFailsLikeTheJoinWithStateUnchanged) {
    expectStateUnchangedBy(n, [&](QuenbyLimiter& l) {
        DefaultClip mono(n, 1);
        mono.setValue(0, 3, 0.25);
        EXPECT_EQ(messageOf([&] { l.process(mono); }), "assertion error (at clip, 174) ");
        // The input gain had been applied to the block when the join failed.
        EXPECT_DOUBLE_EQ(mono.getValue(0, 3), 0.25 * spl::decibelsToGain(6.0));
    });
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, LimiterFigures, ::testing::Values(512u, 4096u));

// ---- Robustness ---------------------------------------------------------------------

// A writable clip that is not a DefaultClip, so the limiter must reach its samples
// through the Clip interface.
class VectorClip : public spl::Clip {
public:
    VectorClip(uint32_t length, uint32_t channels)
        : length_(length)
        , channels_(channels)
        , samples_(std::size_t{length} * channels, 0.0) {}

    void assign(const spl::Clip& source) override {
        channels_ = source.getChannels();
        setLength(source.getLength());
        for (uint32_t p = 0; p < length_; ++p)
            for (uint32_t ch = 0; ch < channels_; ++ch)
                setValue(ch, p, source.getValue(ch, p));
    }
    uint32_t getChannels() const override { return channels_; }
    uint32_t getLength() const override { return length_; }
    double getValue(uint32_t channel, uint32_t position) const override {
        return samples_.at(std::size_t{position} * channels_ + channel);
    }
    void setValue(uint32_t channel, uint32_t position, const double& value) override {
        samples_.at(std::size_t{position} * channels_ + channel) = value;
    }
    void setLength(uint32_t length) override {
        length_ = length;
        samples_.assign(std::size_t{length} * channels_, 0.0);
    }

private:
    uint32_t length_;
    uint32_t channels_;
    std::vector<double> samples_;
};

TEST(QuenbyLimiterRobustness, AnyWritableClipIsProcessedLikeADefaultClip) {
    const uint32_t n = 512;
    const std::vector<double> signal = music(6 * n, 8);
    QuenbyLimiter limiter(n);
    QuenbyLimiter twin(n);
    for (QuenbyLimiter* l : {&limiter, &twin}) {
        l->inGain = 9.0;
        l->ceiling = -2.0;
        l->hardLimit = true;
    }
    for (uint32_t call = 0; call < 6; ++call) {
        DefaultClip stored = blockFrom(signal, call * n, n);
        VectorClip other(n, 2);
        other.assign(stored);
        limiter.process(stored);
        twin.process(other);
        for (uint32_t p = 0; p < n; ++p)
            for (uint32_t ch = 0; ch < 2; ++ch)
                ASSERT_EQ(other.getValue(ch, p), stored.getValue(ch, p)) << call << " " << p;
        ASSERT_EQ(twin.getMaxReduction(), limiter.getMaxReduction());
    }
    EXPECT_LT(limiter.getMaxReduction(), 1.0);
}

// Blocks handed over in two pieces, split anywhere (as a ring buffer splits them),
// give exactly what the same blocks give in one clip; pieces too short for a block
// fail before anything changes.
TEST(QuenbyLimiterFrames, PiecesSplitAnywhereGiveTheSameResultAsAClip) {
    const uint32_t n = 512;
    const std::vector<double> signal = music(8 * n, 9);
    QuenbyLimiter limiter(n);
    QuenbyLimiter twin(n);
    for (QuenbyLimiter* l : {&limiter, &twin}) {
        l->inGain = 6.0;
        l->ceiling = -3.0;
    }
    const uint32_t splits[] = {0, 1, 100, n / 2, n - 1, n, 7, 333};
    for (uint32_t call = 0; call < 8; ++call) {
        const uint32_t split = splits[call];
        DefaultClip stored = blockFrom(signal, call * n, n);
        std::vector<double> in(stored.readFrames(0, 0, n), stored.readFrames(0, 0, n) + 2 * n);
        // The pieces in reverse order in memory, as after a wrap: second, then first.
        std::vector<double> ring(2 * n);
        std::copy(in.begin(), in.begin() + 2 * split, ring.begin() + 2 * (n - split));
        std::copy(in.begin() + 2 * split, in.end(), ring.begin());
        std::vector<double> out(2 * n, -1.0);
        const QuenbyLimiter::FramePieces incoming{ring.data() + 2 * (n - split), split,
                                                  ring.data()};
        const uint32_t outSplit = n - split;
        const QuenbyLimiter::FramePieces outgoing{out.data(), outSplit, out.data() + 2 * outSplit};
        limiter.processFrames(incoming, outgoing);
        twin.process(stored);
        ASSERT_EQ(out, std::vector<double>(stored.readFrames(0, 0, n),
                                           stored.readFrames(0, 0, n) + 2 * n))
            << "split " << split;
    }
    const QuenbyLimiter::FramePieces tooShort{nullptr, n - 1, nullptr};
    const double before = limiter.getMaxReduction();
    EXPECT_EQ(messageOf([&] { limiter.processFrames(tooShort, tooShort); }),
              "assertion error (at QuenbyLimiterVST, 72) ");
    EXPECT_EQ(limiter.getMaxReduction(), before);
}

// Regression: a NaN at the window's first frame used to become the opening peak's
// target gain and turned the whole ramp after it into NaN; now it stays in its sample.
TEST(QuenbyLimiterRobustness, NanSampleDoesNotSpreadOverTheGainRamp) {
    const uint32_t n = 512;
    QuenbyLimiter limiter(n);
    DefaultClip first(n, 2);
    for (uint32_t p = 0; p < n; ++p)
        for (uint32_t ch = 0; ch < 2; ++ch)
            first.setValue(ch, p, 0.5); // no peaks at all
    first.setValue(0, 0, std::numeric_limits<double>::quiet_NaN());
    limiter.process(first);

    DefaultClip second = blockWith(n, {{0, 10, 4.0}, {0, 20, 1.0}});
    limiter.process(second); // gains ramp from the NaN's frame down to 0.25
    EXPECT_TRUE(std::isnan(second.getValue(0, 0)));
    for (uint32_t p = 1; p < n; ++p) {
        ASSERT_TRUE(std::isfinite(second.getValue(0, p))) << p;
        ASSERT_LT(second.getValue(0, p), 0.5);
    }
    EXPECT_TRUE(std::isfinite(limiter.getMaxReduction()));

    DefaultClip third(n, 2);
    limiter.process(third);
    for (double v : interleaved(third))
        ASSERT_TRUE(std::isfinite(v));
}

// The meter reads maxReduction on another thread while blocks are processed.
TEST(QuenbyLimiterThreads, MaxReductionCanBeReadWhileProcessing) {
    const uint32_t n = 512;
    QuenbyLimiter limiter(n);
    limiter.inGain = 12.0;
    const std::vector<double> signal = music(16 * n, 9);
    std::atomic<bool> done{false};
    std::atomic<bool> outOfRange{false};
    std::thread meter([&] {
        while (!done.load()) {
            const double r = limiter.getMaxReduction();
            if (!(r > 0.0 && r <= 1.0))
                outOfRange = true;
        }
    });
    for (uint32_t call = 0; call < 16; ++call) {
        DefaultClip block = blockFrom(signal, call * n, n);
        limiter.process(block);
    }
    done = true;
    meter.join();
    EXPECT_FALSE(outOfRange.load());
    EXPECT_LT(limiter.getMaxReduction(), 1.0);
}

// ---- Against the plain reference ------------------------------------------------

using Settings = std::tuple<uint32_t, double, double, bool>; // N, inGain, ceiling, hardLimit

class AgainstReference : public ::testing::TestWithParam<Settings> {};

bool closeRelative(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Several seconds of music-like audio, block by block: every sample and maxReduction
// agree with the plain algorithm; no gain raises a level; the hard clip holds.
TEST_P(AgainstReference, MatchesPlainAlgorithmOnMusicLikeSignal) {
    const auto [n, inGainDb, ceilingDb, hard] = GetParam();
    const uint32_t frames = 180224; // 4.09 s at 44.1 kHz, a multiple of both block lengths
    const std::vector<double> signal = music(frames, 1);

    QuenbyLimiter limiter(n);
    ReferenceLimiter reference(n);
    limiter.inGain = reference.inGain = inGainDb;
    limiter.ceiling = reference.ceiling = ceilingDb;
    limiter.hardLimit = reference.hardLimit = hard;
    const double gain = spl::decibelsToGain(inGainDb);
    const double c = spl::decibelsToGain(ceilingDb);

    double smallestReduction = 1.0;
    DefaultClip kept(0, 2);
    for (uint32_t call = 0; call < frames / n; ++call) {
        DefaultClip ours = blockFrom(signal, call * n, n);
        DefaultClip theirs = blockFrom(signal, call * n, n);
        limiter.process(ours);
        reference.process(theirs);

        const std::vector<double> out = interleaved(ours);
        const std::vector<double> expected = interleaved(theirs);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(closeRelative(out[i], expected[i]))
                << "call " << call << " sample " << i << ": " << out[i] << " vs " << expected[i];
            ASSERT_TRUE(std::isfinite(out[i]));
            if (hard) {
                ASSERT_LE(std::fabs(out[i]), c);
            }
            if (call > 0) { // no gain above 1.0: never louder than the gained input
                ASSERT_LE(std::fabs(out[i]),
                          std::fabs(signal[2 * std::size_t{(call - 1) * n} + i] * gain));
            }
        }
        ASSERT_TRUE(closeRelative(limiter.getMaxReduction(), reference.maxReduction))
            << "call " << call;
        for (uint32_t ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(limiter.getLastPeakPosition(ch), reference.lastPeakPosition[ch]);
            ASSERT_EQ(limiter.getLastValue(ch), reference.lastValue[ch]);
            ASSERT_EQ(limiter.getSecondLastValue(ch), reference.secondLastValue[ch]);
        }
        // The kept half, which already carries this call's gains, as the next call
        // will find it.
        limiter.copyPreviousBlock(kept);
        const std::vector<double> keptSamples = interleaved(kept);
        const std::vector<double> expectedKept = interleaved(reference.previousBlock);
        ASSERT_EQ(keptSamples.size(), expectedKept.size());
        for (std::size_t i = 0; i < keptSamples.size(); ++i)
            ASSERT_TRUE(closeRelative(keptSamples[i], expectedKept[i])) << "call " << call;
        smallestReduction = std::min(smallestReduction, limiter.getMaxReduction());
    }
    EXPECT_LT(smallestReduction, 1.0); // the signal was really limited
}

INSTANTIATE_TEST_SUITE_P(Settings, AgainstReference,
                         ::testing::Combine(::testing::Values(512u, 4096u),
                                            ::testing::Values(0.0, 6.0, 20.0),
                                            ::testing::Values(0.0, -6.0, -20.0),
                                            ::testing::Bool()));

} // namespace
