// The cases the kernel table tests share: the builds to check, the lengths, the
// edge values and the signals they are woven into, the floating-point modes, and
// an exact comparison of bit patterns.
#pragma once

#include "platform/cpudispatch.h"
#include "platform/fpu.h"
#include "tools/testsignal/musiclike.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kernelcases {

using platform::InstructionSet;

// The vector builds, each checked against the plain build of the same kernels.
inline const InstructionSet kVectorSets[] = {InstructionSet::sse2, InstructionSet::avx2};

inline std::string setName(const ::testing::TestParamInfo<InstructionSet>& info) {
    return platform::instructionSetName(info.param);
}

// Skips the running test where the processor cannot run `wanted`, or where this
// build holds no kernels of it (`built`: the build the kernel table gave for it).
inline void skipUnlessBuilt(InstructionSet wanted, InstructionSet built) {
    if (wanted > platform::processorInstructionSet())
        GTEST_SKIP() << "the processor has no " << platform::instructionSetName(wanted);
    if (built != wanted)
        GTEST_SKIP() << "this build holds no " << platform::instructionSetName(wanted);
}

// 0 .. 9, and one long length that crosses every vector width and leaves a tail.
inline const uint32_t kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1027};

// Edge values of both host precisions.
template <typename T>
std::vector<T> edgeValues();

template <>
inline std::vector<float> edgeValues<float>() {
    using limits = std::numeric_limits<float>;
    return {FLT_MAX,
            -FLT_MAX,
            0.0f,
            -0.0f,
            limits::denorm_min(),
            -FLT_MIN / 2,
            FLT_MIN,
            limits::quiet_NaN(),
            -limits::quiet_NaN(),
            limits::infinity(),
            -limits::infinity(),
            0.7f};
}

template <>
inline std::vector<double> edgeValues<double>() {
    using limits = std::numeric_limits<double>;
    const double largestFloat = FLT_MAX;
    return {largestFloat,
            std::nextafter(largestFloat, limits::infinity()), // too large for a float
            -std::nextafter(largestFloat, limits::infinity()),
            DBL_MAX,
            -DBL_MAX,
            0.0,
            -0.0,
            std::numeric_limits<float>::denorm_min(), // a float subnormal, a normal double
            limits::denorm_min(),
            -DBL_MIN / 2,
            limits::quiet_NaN(),
            -limits::quiet_NaN(),
            limits::infinity(),
            -limits::infinity(),
            1.5};
}

// One channel of music-like values (peaks above 1), `length` samples.
template <typename T>
std::vector<T> music(uint32_t length, uint32_t seed) {
    testsignal::MusicLikeOptions options;
    options.seed = seed;
    const std::vector<double> stereo = testsignal::musicLikeStereo(length, options);
    std::vector<T> channel(length);
    for (uint32_t i = 0; i < length; ++i)
        channel[i] = static_cast<T>(stereo[2 * std::size_t{i}]);
    return channel;
}

// Channels of `length` samples: music-like values alone, then with the edge values
// woven in at every sample and at every third, each rotation of the edge list
// once, so that every edge value meets every lane and the tail; then, for each
// position, music with one non-finite value there (a lone bad sample must be
// seen wherever it falls).
template <typename T>
std::vector<std::vector<T>> signals(uint32_t length, uint32_t seed) {
    const std::vector<T> edges = edgeValues<T>();
    const std::vector<T> base = music<T>(length, seed);
    std::vector<std::vector<T>> out{base};
    for (uint32_t stride : {1u, 3u}) {
        for (std::size_t rotation = 0; rotation < edges.size(); ++rotation) {
            std::vector<T> woven = base;
            for (uint32_t i = 0; i < length; i += stride)
                woven[i] = edges[(i / stride + rotation) % edges.size()];
            out.push_back(std::move(woven));
        }
    }
    const T lone[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                      -std::numeric_limits<T>::infinity()};
    for (uint32_t i = 0; i < length; ++i) {
        std::vector<T> one = base;
        one[i] = lone[i % 3];
        out.push_back(std::move(one));
    }
    return out;
}

// Runs `check` once in the processor's default floating-point mode and once with
// denormals flushed, the mode processing calls run in.
template <class Check>
void inEachFloatingPointMode(const Check& check) {
    {
        SCOPED_TRACE("default floating-point mode");
        check();
    }
    {
        SCOPED_TRACE("denormals flushed");
        const platform::ScopedDenormalFlush flush;
        check();
    }
}

// Success when both hold the same bit patterns; else names the first difference.
template <typename T>
::testing::AssertionResult sameBits(const std::vector<T>& expected, const std::vector<T>& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "sizes " << expected.size() << " and " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::memcmp(&expected[i], &actual[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure()
                   << "first difference at " << i << ": " << expected[i] << " expected, "
                   << actual[i] << " found";
    }
    return ::testing::AssertionSuccess();
}

// Each processing call takes the best build the processor runs within the
// limit: `chosen()` must be `forSet(best)` under every limit, and the limit is
// lifted again at the end.
template <typename Chosen, typename ForSet>
void expectChoiceFollowsTheLimit(Chosen chosen, ForSet forSet) {
    for (InstructionSet limit :
         {InstructionSet::plain, InstructionSet::sse2, InstructionSet::avx2}) {
        SCOPED_TRACE(platform::instructionSetName(limit));
        platform::limitInstructionSet(limit);
        const InstructionSet expected = std::min(limit, platform::processorInstructionSet());
        EXPECT_EQ(&chosen(), &forSet(expected));
        EXPECT_LE(chosen().instructionSet, expected);
    }
    platform::limitInstructionSet(InstructionSet::avx2);
}

} // namespace kernelcases
