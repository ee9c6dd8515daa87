// The host conversion kernels: every vector build against the plain loops, bit for
// bit, over the table of lengths, edge values and floating-point modes of
// kernelcases.h; and the choice of build per processing call.
#include "framework/hostframes_kernels.h"

#include "kernelcases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace kernelcases;
using spl::HostKernelSet;

// The stereo pairs of one length: each signal beside plain music on either side,
// and beside the next signal.
template <typename T>
std::vector<std::pair<std::vector<T>, std::vector<T>>> stereoPairs(uint32_t length) {
    // Seed 3 fixes the material, and the first signal is the untouched music, so it serves as the
    // plain partner on either side.
    const std::vector<std::vector<T>> all = signals<T>(length, 3);
    const std::vector<T>& plain = all.front();
    std::vector<std::pair<std::vector<T>, std::vector<T>>> pairs;
    for (std::size_t i = 0; i < all.size(); ++i) {
        pairs.emplace_back(all[i], plain);
        pairs.emplace_back(plain, all[i]);
        // The modulo wraps the last signal back onto the plain music, so every signal also meets a
        // different pattern in the other channel.
        pairs.emplace_back(all[i], all[(i + 1) % all.size()]);
    }
    return pairs;
}

template <typename Sample>
uint32_t interleave(const HostKernelSet& kernels, const std::vector<Sample>& left,
                    const std::vector<Sample>& right, std::vector<double>& frames) {
    // The count comes from the left channel alone; the right channel must be as long, and frames
    // must hold two doubles per frame.
    const auto count = static_cast<uint32_t>(left.size());
    // The sample width picks the float or double entry; the returned value is only compared
    // between builds, not read here.
    if constexpr (sizeof(Sample) == sizeof(float))
        return kernels.interleaveFloat(left.data(), right.data(), frames.data(), count);
    else
        return kernels.interleaveDouble(left.data(), right.data(), frames.data(), count);
}

template <typename Sample>
void split(const HostKernelSet& kernels, const std::vector<double>& frames,
           std::vector<Sample>& left, std::vector<Sample>& right) {
    // Here too the count comes from the left channel, and frames must hold twice that many
    // doubles.
    const auto count = static_cast<uint32_t>(left.size());
    if constexpr (sizeof(Sample) == sizeof(float))
        kernels.splitFloat(frames.data(), left.data(), right.data(), count);
    else
        kernels.splitDouble(frames.data(), left.data(), right.data(), count);
}

class HostKernelBuilds : public ::testing::TestWithParam<InstructionSet> {
protected:
    // Skips before any comparison when the processor lacks the set or when the kernel table handed
    // back a different build for it, so a fallback build is never compared with the plain loops as
    // if it were the vector one.
    void SetUp() override { skipUnlessBuilt(GetParam(), built.instructionSet); }

    const HostKernelSet& plain = spl::hostKernelsFor(InstructionSet::plain);
    // Both members refer to entries of the kernel table; they are initialised before SetUp runs,
    // so the skip can compare the requested set with the build's.
    const HostKernelSet& built = spl::hostKernelsFor(GetParam());
};

template <typename Sample>
void checkInterleave(const HostKernelSet& plain, const HostKernelSet& built) {
    for (uint32_t length : kLengths) {
        SCOPED_TRACE(length);
        const auto pairs = stereoPairs<Sample>(length);
        inEachFloatingPointMode([&] {
            for (std::size_t p = 0; p < pairs.size(); ++p) {
                const auto& [left, right] = pairs[p];
                std::vector<double> expected(2 * std::size_t{length});
                std::vector<double> actual(2 * std::size_t{length});
                const uint32_t expectedBad = interleave(plain, left, right, expected);
                const uint32_t actualBad = interleave(built, left, right, actual);
                // The first failing pair stops this mode's run, and its index into stereoPairs is
                // reported.
                ASSERT_EQ(actualBad, expectedBad) << "pair " << p;
                ASSERT_TRUE(sameBits(expected, actual)) << "pair " << p;
            }
        });
    }
}

TEST_P(HostKernelBuilds, InterleaveGivesThePlainLoopsBitsAndVerdict) {
    {
        SCOPED_TRACE("float");
        checkInterleave<float>(plain, built);
    }
    {
        SCOPED_TRACE("double");
        checkInterleave<double>(plain, built);
    }
}

template <typename Sample>
void checkSplit(const HostKernelSet& plain, const HostKernelSet& built) {
    for (uint32_t length : kLengths) {
        SCOPED_TRACE(length);
        // Split always reads double frames, so the pairs are built as doubles even for float
        // output; the float kernels then narrow them, which the values too large for a float
        // exercise.
        const auto pairs = stereoPairs<double>(length);
        inEachFloatingPointMode([&] {
            for (std::size_t p = 0; p < pairs.size(); ++p) {
                std::vector<double> frames(2 * std::size_t{length});
                // The frames are woven by hand so that the input does not depend on either build's
                // interleave.
                for (uint32_t f = 0; f < length; ++f) {
                    frames[2 * std::size_t{f}] = pairs[p].first[f];
                    frames[2 * std::size_t{f} + 1] = pairs[p].second[f];
                }
                std::vector<Sample> expectedLeft(length), expectedRight(length);
                std::vector<Sample> actualLeft(length), actualRight(length);
                split(plain, frames, expectedLeft, expectedRight);
                split(built, frames, actualLeft, actualRight);
                ASSERT_TRUE(sameBits(expectedLeft, actualLeft)) << "pair " << p << ", left";
                ASSERT_TRUE(sameBits(expectedRight, actualRight)) << "pair " << p << ", right";
            }
        });
    }
}

TEST_P(HostKernelBuilds, SplitGivesThePlainLoopsBits) {
    {
        SCOPED_TRACE("float");
        checkSplit<float>(plain, built);
    }
    {
        SCOPED_TRACE("double");
        checkSplit<double>(plain, built);
    }
}

// Each vector set becomes one instance, named by setName.
INSTANTIATE_TEST_SUITE_P(Builds, HostKernelBuilds, ::testing::ValuesIn(kVectorSets), setName);

// Each processing call takes the best build the processor runs within the limit.
TEST(HostKernelChoice, FollowsTheProcessorAndTheLimit) {
    // The helper walks every limit from plain up to avx2, compares the chosen table entry with the
    // lookup, and lifts the limit again afterwards.
    expectChoiceFollowsTheLimit(spl::hostKernels, spl::hostKernelsFor);
}

} // namespace
