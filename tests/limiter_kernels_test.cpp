// The limiter's kernels: every vector build against the plain loops, bit for bit
// and peak for peak, over the table of lengths, edge values and floating-point
// modes of kernelcases.h; and the choice of build per processing call.
#include "limiter/QuenbyLimiterKernels.h"

#include "kernelcases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace kernelcases;
using QuenbyLimiterKernels::ChannelSink;
using QuenbyLimiterKernels::KernelSet;
using QuenbyLimiterKernels::kScanOverwrite;

class LimiterKernelBuilds : public ::testing::TestWithParam<InstructionSet> {
protected:
    // Before each test, the instruction set under test is handed to skipUnlessBuilt together with
    // the one the looked-up kernel set reports.
    void SetUp() override { skipUnlessBuilt(GetParam(), built.instructionSet); }

    // Runs `check(signals, length)` for every length, the signals being
    // `length + 2` samples long (two samples before the ones a kernel takes).
    template <class Check>
    void forEachLength(const Check& check) {
        // Every length in kLengths gets its own signals, so each length is compared on the samples
        // made for it.
        for (uint32_t length : kLengths) {
            SCOPED_TRACE(length);
            // Each signal is two samples longer than the length. The kernels take `data() + 2`, so
            // the two samples before the first one they process can be read.
            const std::vector<std::vector<double>> channels = signals<double>(length + 2, 5);
            // The same check runs once in each floating-point mode that kelnelcases.h provides. A
            // build that rounds differently in one mode therefore fails there.
            inEachFloatingPointMode([&] { check(channels, length); });
        }
    }

    // The plain loops are the reference: every vector build is held to their results, bit for bit.
    const KernelSet& plain = QuenbyLimiterKernels::forInstructionSet(InstructionSet::plain);
    const KernelSet& built = QuenbyLimiterKernels::forInstructionSet(GetParam());
};

// A peak list with `before` entries already kept and exactly the room a scan of
// `count` samples may use, so that a write past it shows under AddressSanitizer.
std::vector<uint32_t> peakList(std::size_t before, uint32_t count) {
    // There are `before` kept entries plus exactly the room a scan of `count` samples may use: for
    // before 5 and count 100, 105 + kScanOverwrite entries. Entries past the kept ones hold the
    // same fill value in both lists, so the expected and actual lists start out equal.
    std::vector<uint32_t> peaks(before + count + kScanOverwrite, 0xDEADu);
    for (std::size_t i = 0; i < before; ++i)
        peaks[i] = static_cast<uint32_t>(i);
    return peaks;
}

::testing::AssertionResult samePeaks(const std::vector<uint32_t>& expected,
                                     std::size_t expectedCount, const std::vector<uint32_t>& actual,
                                     std::size_t actualCount) {
    // The counts are compared first. Only then are the first `expectedCount` entries compared, so
    // the kScanOverwrite room past the count may differ between builds without failing.
    if (actualCount != expectedCount)
        return ::testing::AssertionFailure()
               << actualCount << " peaks listed, " << expectedCount << " expected";
    if (!std::equal(expected.begin(), expected.begin() + expectedCount, actual.begin()))
        return ::testing::AssertionFailure() << "other positions listed";
    return ::testing::AssertionSuccess();
}

TEST_P(LimiterKernelBuilds, ScanListsThePlainLoopsPeaks) {
    forEachLength([&](const std::vector<std::vector<double>>& channels, uint32_t length) {
        for (std::size_t s = 0; s < channels.size(); ++s) {
            // One scan starts at position 2 on an empty list. The other starts at position 6000
            // with 5 entries already kept, so the offset and the starting count both reach the
            // kernel.
            for (const auto& [position, before] : {std::pair{2u, 0u}, std::pair{6000u, 5u}}) {
                const double* x = channels[s].data() + 2;
                std::vector<uint32_t> expected = peakList(before, length);
                std::vector<uint32_t> actual = peakList(before, length);
                const std::size_t expectedCount =
                    plain.scan(x, length, position, expected.data(), before);
                const std::size_t actualCount =
                    built.scan(x, length, position, actual.data(), before);
                ASSERT_TRUE(samePeaks(expected, expectedCount, actual, actualCount))
                    << "signal " << s << ", position " << position;
            }
        }
    });
}

TEST_P(LimiterKernelBuilds, WriteScanWritesAndListsLikeThePlainLoop) {
    // The result holds the output planes and peak lists of one writeScan run. Two of them, one per
    // kernel set, are compared field by field.
    struct Result {
        std::vector<double> left, right; // the planes, with the two samples before
        std::vector<uint32_t> leftPeaks, rightPeaks;
        std::size_t leftFound = 0, rightFound = 0;
    };
    // Left and right take two different signals; each signal's first two samples
    // are the plane's samples before the frames.
    const auto run = [](const KernelSet& kernels, const std::vector<double>& l,
                        const std::vector<double>& r, uint32_t length, double gain) {
        // The frames are interleaved left then right: frame 0 takes l[2] and r[2], frame 1 takes
        // l[3] and r[3], and so on.
        std::vector<double> frames(2 * std::size_t{length});
        for (uint32_t f = 0; f < length; ++f) {
            frames[2 * std::size_t{f}] = l[f + 2];
            frames[2 * std::size_t{f} + 1] = r[f + 2];
        }
        // The left list starts with 3 kept entries and the right list with none. This way both
        // sinks' starting counts are exercised in one call.
        Result result{std::vector<double>(length + 2), std::vector<double>(length + 2),
                      peakList(3, length), peakList(0, length)};
        // Each plane's two samples before the frames are copied from its signal, as in
        // forEachLength's layout.
        std::copy_n(l.begin(), 2, result.left.begin());
        std::copy_n(r.begin(), 2, result.right.begin());
        ChannelSink left{result.left.data() + 2, result.leftPeaks.data(), 3};
        ChannelSink right{result.right.data() + 2, result.rightPeaks.data(), 0};
        kernels.writeScan(frames.data(), length, gain, 4096, left, right);
        result.leftFound = left.found;
        result.rightFound = right.found;
        return result;
    };
    forEachLength([&](const std::vector<std::vector<double>>& channels, uint32_t length) {
        for (std::size_t s = 0; s < channels.size(); ++s) {
            const std::vector<double>& l = channels[s];
            // The right channel takes the next signal, wrapping to the first after the last one,
            // so the two channels never carry the same signal.
            const std::vector<double>& r = channels[(s + 1) % channels.size()];
            // The gains are unity, about 1/√2, and 10.
            for (double gain : {1.0, 0.70710678118654757, 10.0}) {
                const Result expected = run(plain, l, r, length, gain);
                const Result actual = run(built, l, r, length, gain);
                ASSERT_TRUE(sameBits(expected.left, actual.left)) << "signal " << s;
                ASSERT_TRUE(sameBits(expected.right, actual.right)) << "signal " << s;
                ASSERT_TRUE(samePeaks(expected.leftPeaks, expected.leftFound, actual.leftPeaks,
                                      actual.leftFound))
                    << "signal " << s << ", left";
                ASSERT_TRUE(samePeaks(expected.rightPeaks, expected.rightFound, actual.rightPeaks,
                                      actual.rightFound))
                    << "signal " << s << ", right";
            }
        }
    });
}

TEST_P(LimiterKernelBuilds, RampScalesLikeThePlainLoop) {
    struct Ramp {
        uint32_t first;
        double gA;
        double step;
        double slope;
    };
    // The three ramps start at frames 0, 5 and 8000, with different starting gains, steps and
    // slopes.
    const Ramp ramps[] = {
        {0, 1.0, 1.0 / 9, -0.75}, {5, 0.2, 1.0 / 7, 0.8}, {8000, 0.5, 1.0 / 9000, -0.4999}};
    forEachLength([&](const std::vector<std::vector<double>>& channels, uint32_t length) {
        for (std::size_t s = 0; s < channels.size(); ++s) {
            for (const Ramp& ramp : ramps) {
                // Both copies drop the two leading samples because ramp scales the buffer in place
                // from its start. The two runs then start from identical buffers.
                std::vector<double> expected(channels[s].begin() + 2, channels[s].end());
                std::vector<double> actual = expected;
                plain.ramp(expected.data(), length, ramp.first, ramp.gA, ramp.step, ramp.slope);
                built.ramp(actual.data(), length, ramp.first, ramp.gA, ramp.step, ramp.slope);
                ASSERT_TRUE(sameBits(expected, actual))
                    << "signal " << s << ", from " << ramp.first;
            }
        }
    });
}

TEST_P(LimiterKernelBuilds, ReadOutInterleavesAndClipsLikeThePlainLoop) {
    forEachLength([&](const std::vector<std::vector<double>>& channels, uint32_t length) {
        for (std::size_t s = 0; s < channels.size(); ++s) {
            const double* l = channels[s].data() + 2;
            const double* r = channels[(s + 1) % channels.size()].data() + 2;
            // Every pair of hard-limit flag and ceiling gain is tried: four readOut runs per pair
            // of signals.
            for (bool hardLimit : {false, true}) {
                for (double ceilingGain : {1.0, 0.1}) {
                    std::vector<double> expected(2 * std::size_t{length});
                    std::vector<double> actual(2 * std::size_t{length});
                    plain.readOut(l, r, expected.data(), length, hardLimit, ceilingGain);
                    built.readOut(l, r, actual.data(), length, hardLimit, ceilingGain);
                    ASSERT_TRUE(sameBits(expected, actual))
                        << "signal " << s << ", hard limit " << hardLimit << ", ceiling "
                        << ceilingGain;
                }
            }
        }
    });
}

// One suite instance is made per entry of kVectorSets, named by setName.
INSTANTIATE_TEST_SUITE_P(Builds, LimiterKernelBuilds, ::testing::ValuesIn(kVectorSets), setName);

// Each processing call takes the best build the processor runs within the limit.
TEST(LimiterKernelChoice, FollowsTheProcessorAndTheLimit) {
    // The shared check is given both the per-processor chooser and the per-instruction-set lookup,
    // so it can compare them against each other.
    expectChoiceFollowsTheLimit(QuenbyLimiterKernels::forProcessor,
                                QuenbyLimiterKernels::forInstructionSet);
}

} // namespace
