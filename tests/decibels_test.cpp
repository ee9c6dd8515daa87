// Levels in decibels to linear factors, the same in every build.
#include "spl/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int kGridSteps = 200; // -20 .. +20 dB in 0.1 dB steps

#if defined(__GLIBC__)
// The Linux build computed these with glibc's std::pow before the table came;
// its samples must not change.
TEST(DecibelsToGain, GridLevelsEqualGlibcPowers) {
    for (int k = -kGridSteps; k <= kGridSteps; ++k) {
        const double decibels = k * 0.1;
        EXPECT_EQ(spl::decibelsToGain(decibels), std::pow(10.0, decibels * 0.05)) << k;
    }
}
#endif

// Any C library's power lies within one unit in the last place of the correctly
// rounded factor, and the factors rise with the level.
TEST(DecibelsToGain, GridFactorsRiseAndAgreeWithThePowerWithinOneUlp) {
    double previous = 0.0;
    for (int k = -kGridSteps; k <= kGridSteps; ++k) {
        const double decibels = k * 0.1;
        const double gain = spl::decibelsToGain(decibels);
        const double power = std::pow(10.0, decibels * 0.05);
        EXPECT_GE(gain, std::nextafter(power, 0.0)) << k;
        EXPECT_LE(gain, std::nextafter(power, 100.0)) << k;
        EXPECT_GT(gain, previous) << k;
        previous = gain;
    }
    EXPECT_EQ(spl::decibelsToGain(0.0), 1.0);
    EXPECT_EQ(spl::decibelsToGain(-0.0), 1.0);
    EXPECT_EQ(spl::decibelsToGain(20.0), 10.0);
}

TEST(DecibelsToGain, LevelsOffTheGridAreThePower) {
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double decibels : {0.05, 2.9999999999, -20.1, 20.1, 60.0, infinity, -infinity}) {
        EXPECT_EQ(spl::decibelsToGain(decibels), std::pow(10.0, decibels * 0.05)) << decibels;
    }
    EXPECT_TRUE(std::isnan(spl::decibelsToGain(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
