/*
 * Checks the biquad filter, the biquad equalizer's designs and the running sum and first
 * difference against worked numbers. Every processor is driven one sample at a time through run,
 * so its history carries from one sample to the next. The equalizer's coefficients are judged by
 * evaluating their transfer function at chosen frequencies with gainDbAt rather than by running
 * audio, except in one step test. Rejected settings are checked by their exact runtime-error
 * message through messageOf.
 */
#include "spl/proc.h"

#include "errormessage.h"

#include "spl/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using spl::BiquadEqualizer;
using spl::BiquadFilter;
using spl::kPi;
using Samples = std::vector<double>;
using Shape = BiquadEqualizer::Shape;

constexpr double kSampleRateHz = 48000.0;
// 1/√2, the Q at which the pass filters' gain at their corner equals Q itself, about -3.01 dB, as
// kQDb records.
constexpr double kButterworthQ = 0.70710678118654752440;

// A processor reused across calls keeps its state, so a later run continues from the history the
// earlier one left.
Samples run(spl::SampleProcessor& processor, const Samples& input) {
    Samples output;
    for (double x : input)
        output.push_back(processor.process(x));
    return output;
}

// ---- BiquadFilter ----

struct ImpulseCase {
    const char* name;
    BiquadFilter::Coefficient coefficients; // a0, a1, a2, b0, b1, b2
    Samples response;                       // to 1, 0, 0, ...
};

// Responses worked out by hand from y = (b2 x2 + b1 x1 + b0 x0 - a1 y1 - a2 y2) / a0.
const ImpulseCase kImpulses[] = {
    {"identity", {1, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}},
    {"two-sample delay", {1, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}},
    {"one pole", {1, -0.5, 0, 1, 0, 0}, {1, 0.5, 0.25, 0.125, 0.0625}},
    {"second feedback term", {1, 0, 0.25, 1, 0, 0}, {1, 0, -0.25, 0, 0.0625}},
    {"divided by a0", {2, -1, 0, 1, 1, 0}, {0.5, 0.75, 0.375, 0.1875, 0.09375}},
};

// Every expected value is a sum of powers of two, so exact equality holds; for "divided by a0", y1
// = (b1 · previous input 1 - a1 · previous output 0.5) / 2 = (1 + 0.5) / 2 = 0.75.
TEST(BiquadFilter, ImpulseResponsesMatchHandComputedValues) {
    for (const ImpulseCase& c : kImpulses) {
        SCOPED_TRACE(c.name);
        BiquadFilter filter(c.coefficients);
        Samples impulse(c.response.size(), 0.0);
        impulse[0] = 1.0;
        EXPECT_EQ(run(filter, impulse), c.response);
    }
}

TEST(BiquadFilter, IdentityPassesEverySampleThroughUnchanged) {
    BiquadFilter filter(BiquadFilter::Coefficient{}); // b0 = a0 = 1, the rest 0
    const Samples input = {0.25, -1.5, 3.0, 1e-300, -0.0, 7.0};
    EXPECT_EQ(run(filter, input), input);
}

TEST(BiquadFilter, ResetForgetsTheHistory) {
    BiquadFilter filter({1, -0.5, 0, 1, 0, 0});
    // After three ones the outputs are 1, 1.5 and 1.75; without reset the next 1 would give 1 +
    // 0.875 = 1.875 instead of 1.
    run(filter, {1.0, 1.0, 1.0});
    filter.reset();
    EXPECT_EQ(run(filter, {1.0, 0.0}), (Samples{1.0, 0.5}));
}

// A zero or non-finite a0 would turn every later output into inf or NaN.
TEST(BiquadFilter, RejectsUnusableLeadingCoefficientAndKeepsTheOldOnes) {
    // -0.0 is listed separately because it compares equal to 0 but has its own bit pattern.
    const double kBad[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
    for (double a0 : kBad) {
        SCOPED_TRACE(a0);
        EXPECT_EQ(messageOf([&] {
                      BiquadFilter({a0, 0, 0, 1, 0, 0});
                  }),
                  "assertion error (at proc, 21) ");
        BiquadFilter filter({1, -0.5, 0, 1, 0, 0});
        EXPECT_EQ(messageOf([&] {
                      filter.setCoefficients({a0, 0, 0, 1, 0, 0});
                  }),
                  "assertion error (at proc, 21) ");
        // The one-pole response 1, 0.5 shows that the rejected call left the earlier coefficients
        // in place.
        EXPECT_EQ(run(filter, {1.0, 0.0}), (Samples{1.0, 0.5}));
    }
}

// ---- BiquadEqualizer ----

double gainDbAt(const BiquadFilter::Coefficient& k, double frequencyHz) {
    // z1 is z to the minus one on the unit circle, and the b's over the a's in rising powers of z1
    // mirror the difference equation. At DC z1 is 1, so H is the sum of the b's over the sum of
    // the a's; at Nyquist z1 is -1.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequencyHz / kSampleRateHz);
    const std::complex<double> h =
        (k.b0 + k.b1 * z1 + k.b2 * z1 * z1) / (k.a0 + k.a1 * z1 + k.a2 * z1 * z1);
    return 20.0 * std::log10(std::abs(h));
}

struct ResponseCase {
    const char* name;
    Shape shape;
    double frequencyHz, q, gainDb;
    double probeHz, expectedDb;
};

const double kNyquistHz = kSampleRateHz / 2;
const double kQDb = 20.0 * std::log10(kButterworthQ); // about -3.01 dB

// Each case designs one shape from its corner or centre frequency, Q and gain, then probes a
// single frequency. A pass filter's gain at its corner equals Q, so Q 4 gives 20·log10(4), about
// 12.04 dB, and a 6 dB shelf sits at 3 dB at its corner.
const ResponseCase kResponses[] = {
    {"low-pass passes DC", Shape::LowPass, 1000, kButterworthQ, 0, 0, 0},
    {"low-pass corner is Q", Shape::LowPass, 1000, kButterworthQ, 0, 1000, kQDb},
    {"low-pass resonance", Shape::LowPass, 1000, 4.0, 0, 1000, 20.0 * std::log10(4.0)},
    {"high-pass passes Nyquist", Shape::HighPass, 1000, kButterworthQ, 0, kNyquistHz, 0},
    {"high-pass corner is Q", Shape::HighPass, 1000, kButterworthQ, 0, 1000, kQDb},
    {"peak at its centre", Shape::Peaking, 2000, 1.0, 12, 2000, 12},
    {"peak leaves DC", Shape::Peaking, 2000, 1.0, 12, 0, 0},
    {"cut at its centre", Shape::Peaking, 2000, 2.0, -9, 2000, -9},
    {"low shelf at 0 dB is unity at DC", Shape::LowShelf, 200, kButterworthQ, 0, 0, 0},
    {"low shelf at 0 dB is unity in the band", Shape::LowShelf, 200, kButterworthQ, 0, 5000, 0},
    {"low shelf lifts DC", Shape::LowShelf, 200, kButterworthQ, 6, 0, 6},
    {"low shelf leaves Nyquist", Shape::LowShelf, 200, kButterworthQ, 6, kNyquistHz, 0},
    {"low shelf half gain at the corner", Shape::LowShelf, 200, kButterworthQ, 6, 200, 3},
    {"high shelf cuts Nyquist", Shape::HighShelf, 8000, kButterworthQ, -9, kNyquistHz, -9},
    {"high shelf leaves DC", Shape::HighShelf, 8000, kButterworthQ, -9, 0, 0},
};

TEST(BiquadEqualizer, DesignedResponsesHitTheirGainsAtKeyFrequencies) {
    for (const ResponseCase& c : kResponses) {
        SCOPED_TRACE(c.name);
        const BiquadEqualizer eq(c.shape, kSampleRateHz, c.frequencyHz, c.q, c.gainDb);
        EXPECT_NEAR(gainDbAt(eq.getCoefficients(), c.probeHz), c.expectedDb, 1e-9);
    }
}

TEST(BiquadEqualizer, PassFiltersBlockTheOppositeEnd) {
    const auto lowPass = BiquadEqualizer::design(Shape::LowPass, kSampleRateHz, 1000, 1, 0);
    const auto highPass = BiquadEqualizer::design(Shape::HighPass, kSampleRateHz, 1000, 1, 0);
    // A true zero would give log10(0), minus infinity, while rounding may leave a tiny residue
    // instead; the -200 dB bound accepts either.
    EXPECT_LT(gainDbAt(lowPass, kNyquistHz), -200.0);
    EXPECT_LT(gainDbAt(highPass, 0.0), -200.0);
}

// The owned filter really runs the design: a step settles at the DC gain.
TEST(BiquadEqualizer, StepThroughLowShelfSettlesAtTheShelfGain) {
    BiquadEqualizer eq(Shape::LowShelf, kSampleRateHz, 500, kButterworthQ, 6);
    double y = 0.0;
    // One second of samples. The expected value is 10^(6/20), about 1.995, the DC gain of a 6 dB
    // shelf.
    for (int n = 0; n < 48000; ++n)
        y = eq.process(1.0);
    EXPECT_NEAR(y, std::pow(10.0, 6.0 / 20.0), 1e-9);
}

TEST(BiquadEqualizer, RejectsSettingsWithoutAStableDesign) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row breaks one setting; the frequency must lie strictly between 0 and Nyquist, which is
    // 24000 Hz at a rate of 48000.
    struct {
        const char* name;
        double sampleRateHz, frequencyHz, q, gainDb;
    } const cases[] = {
        {"no sample rate", 0, 1000, 1, 0},   {"zero frequency", 48000, 0, 1, 0},
        {"at Nyquist", 48000, 24000, 1, 0},  {"negative frequency", 48000, -10, 1, 0},
        {"zero Q", 48000, 1000, 0, 0},       {"NaN Q", 48000, 1000, nan, 0},
        {"infinite Q", 48000, 1000, inf, 0}, {"infinite gain", 48000, 1000, 1, inf},
        {"NaN frequency", 48000, nan, 1, 0}, {"NaN sample rate", nan, 1000, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] {
                      BiquadEqualizer(Shape::Peaking, c.sampleRateHz, c.frequencyHz, c.q, c.gainDb);
                  }),
                  "assertion error (at proc, 41) ");
    }
}

// ---- Running sum and first difference ----

TEST(RunningSumAndFirstDifference, WorkedSequenceAndEachUndoesTheOther) {
    // Sums: 1, 1+2 = 3, 6, 5, 5.5; differencing them gives back the input.
    const Samples input = {1, 2, 3, -1, 0.5};
    spl::RunningSum sum;
    spl::FirstDifference difference;
    const Samples sums = run(sum, input);
    EXPECT_EQ(sums, (Samples{1, 3, 6, 5, 5.5}));
    EXPECT_EQ(run(difference, sums), input);

    spl::RunningSum sumAgain;
    spl::FirstDifference differenceAgain;
    // A fresh difference starts from 0: 1, 2-1, 3-2, -1-3 = -4 and 0.5-(-1) = 1.5.
    EXPECT_EQ(run(differenceAgain, input), (Samples{1, 1, 1, -4, 1.5}));
}

} // namespace
