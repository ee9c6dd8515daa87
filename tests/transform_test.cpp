/*
 * Checks the spl transforms against direct evaluation of their defining sums, and the window
 * multipliers against worked tables. Seeded random stereo clips are processed in place by each
 * transform in kTransforms. Their channels are compared by relative error with O(N^2) references,
 * which index precomputed circle tables instead of recomputing angles. Further tests cover
 * rejected lengths, one table preparation per length with no allocation afterwards, and round
 * trips. They also cover clips that forward to another clip, and table rebuilding when the clip
 * length changes.
 */
#include "spl/block.h"

#include "allocationcount.h"
#include "clipsamples.h"

#include "errormessage.h"

#include "spl/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using spl::DefaultClip;
using spl::kPi;
using Samples = std::vector<double>;

// Powers of two from 2 to 4096; length 1, which the transforms reject, is absent.
const std::vector<uint32_t> kLengths = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};

// The same seed always gives the same values, so a failing length can be rerun with identical
// data.
Samples randomSamples(uint32_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Samples values(count);
    for (double& v : values)
        v = uniform(generator);
    return values;
}

// The left channel's length sets the clip's frame count.
DefaultClip stereoClip(const Samples& left, const Samples& right) {
    DefaultClip clip(static_cast<uint32_t>(left.size()), 2);
    clip.setChannel(left, 0);
    clip.setChannel(right, 1);
    return clip;
}

// Copies one channel out into a fresh vector, so comparisons see the clip's values after
// processing.
Samples channelOf(const spl::Clip& clip, uint32_t channel) {
    Samples values;
    clip.getChannel(values, channel);
    return values;
}

// cos or sin of 2 pi m / period for every m, each evaluated at its exact angle, so
// that the references below index them with integer products reduced modulo period.
Samples circle(uint32_t period, double (*function)(double)) {
    Samples table(period);
    for (uint32_t m = 0; m < period; ++m)
        table[m] = function(2.0 * kPi * m / period);
    return table;
}

// ---- Plain O(N^2) evaluations of the definitions, followed by sqrt(2 / N) ----

Samples scaled(Samples values) {
    // For N = 8 the factor is sqrt(2 / 8) = 0.5.
    const double factor = std::sqrt(2.0 / double(values.size()));
    for (double& v : values)
        v *= factor;
    return values;
}

// Packs the spectrum into N slots: out[0] holds the DC real part and out[1] the Nyquist real part.
// Bins 1 to N/2 - 1 sit as real, imaginary pairs at 2k and 2k + 1, with a plus sign on the sine
// sum. The imaginary parts of bins 0 and N/2 are zero for real input, so nothing is lost.
Samples referenceRealForward(const Samples& a) {
    const auto n = static_cast<uint32_t>(a.size());
    const Samples c = circle(n, std::cos), s = circle(n, std::sin);
    Samples out(n);
    for (uint32_t k = 0; k <= n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (uint32_t j = 0; j < n; ++j) {
            re += a[j] * c[(uint64_t{j} * k) % n];
            im += a[j] * s[(uint64_t{j} * k) % n];
        }
        if (k == 0)
            out[0] = re;
        else if (k == n / 2)
            out[1] = re;
        else {
            out[2 * k] = re;
            out[2 * k + 1] = im;
        }
    }
    return scaled(out);
}

// Reads the packed layout the forward reference writes: half weight on the DC and Nyquist slots,
// then each pair times cos and sin. With sqrt(2 / N) on both sides, forward then inverse gives 2/N
// times half of N times the input, which is the input itself.
Samples referenceRealInverse(const Samples& a) {
    const auto n = static_cast<uint32_t>(a.size());
    const Samples c = circle(n, std::cos), s = circle(n, std::sin);
    Samples out(n);
    for (uint32_t k = 0; k < n; ++k) {
        // Index k * N/2 mod N is cos(pi k), so the Nyquist term adds +a[1] for even k and -a[1]
        // for odd k.
        double sum = 0.5 * (a[0] + a[1] * c[(uint64_t{k} * (n / 2)) % n]);
        for (uint32_t j = 1; j < n / 2; ++j)
            sum += a[2 * j] * c[(uint64_t{j} * k) % n] + a[2 * j + 1] * s[(uint64_t{j} * k) % n];
        out[k] = sum;
    }
    return scaled(out);
}

// cos(pi (j + 1/2) k / N) = cos(2 pi (2j + 1) k / 4N).
Samples referenceCosineAnalysis(const Samples& a) {
    const auto n = static_cast<uint32_t>(a.size());
    // The table has 4N entries because the angle's numerator (2j + 1) k is taken over 4N; for N =
    // 2, j = 1 and k = 1, index 3 gives cos(3 pi / 4).
    const Samples c = circle(4 * n, std::cos);
    Samples out(n);
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t j = 0; j < n; ++j)
            out[k] += a[j] * c[((2 * uint64_t{j} + 1) * k) % (4 * n)];
    return scaled(out);
}

// cos(pi j (k + 1/2) / N) = cos(2 pi j (2k + 1) / 4N).
Samples referenceCosineSynthesis(const Samples& a) {
    const auto n = static_cast<uint32_t>(a.size());
    const Samples c = circle(4 * n, std::cos);
    Samples out(n);
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t j = 0; j < n; ++j)
            out[k] += a[j] * c[(uint64_t{j} * (2 * k + 1)) % (4 * n)];
    return scaled(out);
}

double norm(const Samples& values) {
    double sum = 0.0;
    for (double v : values)
        sum += v * v;
    return std::sqrt(sum);
}

// ||actual - expected|| relative to ||expected||.
double relativeError(const Samples& actual, const Samples& expected) {
    Samples difference(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference[i] = actual[i] - expected[i];
    return norm(difference) / norm(expected);
}

// A factory, so each test gets a fresh transform with nothing prepared, paired with the reference
// its output must match; name labels the parameterised instances.
struct TransformCase {
    const char* name;
    std::function<std::unique_ptr<spl::FFTBase>()> make;
    Samples (*reference)(const Samples&);
};

// The direction argument pairs each object with its reference: for the Fourier transform, 1 is
// checked against the forward sums and -1 against the inverse. For the cosine transform, -1 is
// checked against analysis and 1 against synthesis.
const TransformCase kTransforms[] = {
    {"RealForward", [] { return std::make_unique<spl::RealDiscreteFourierTransform>(1); },
     referenceRealForward},
    {"RealInverse", [] { return std::make_unique<spl::RealDiscreteFourierTransform>(-1); },
     referenceRealInverse},
    {"CosineAnalysis", [] { return std::make_unique<spl::DiscreteCosineTransform>(-1); },
     referenceCosineAnalysis},
    {"CosineSynthesis", [] { return std::make_unique<spl::DiscreteCosineTransform>(1); },
     referenceCosineSynthesis},
};

// gtest calls this to show a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const TransformCase& c, std::ostream* out) {
    *out << c.name;
}

class Transform : public testing::TestWithParam<TransformCase> {};

// One object runs every length in turn, so preparing a new length after another is
// exercised too; the two channels carry different signals.
TEST_P(Transform, MatchesPlainEvaluationOfItsDefinitionForEveryLength) {
    const auto transform = GetParam().make();
    for (uint32_t n : kLengths) {
        SCOPED_TRACE("N = " + std::to_string(n));
        // Seeding by length makes each length's data repeatable on its own.
        const Samples left = randomSamples(n, n);
        const Samples right = randomSamples(n, n + 1);
        DefaultClip clip = stereoClip(left, right);
        transform->process(clip);
        // The bound leaves room for rounding across sums of up to 4096 terms.
        EXPECT_LT(relativeError(channelOf(clip, 0), GetParam().reference(left)), 1e-12);
        EXPECT_LT(relativeError(channelOf(clip, 1), GetParam().reference(right)), 1e-12);
    }
}

// Lengths 0 and 1 fail one assertion in block, while the other non-powers of two fail another.
// Each case must leave channel 0 untouched and the prepared length at 0.
TEST_P(Transform, RejectsLengthsThatAreNotPowersOfTwoBeforeTouchingTheClip) {
    struct {
        uint32_t length;
        const char* message;
    } const cases[] = {
        {0, "assertion error (at block, 79) "},    {1, "assertion error (at block, 79) "},
        {3, "assertion error (at block, 81) "},    {12, "assertion error (at block, 81) "},
        {4097, "assertion error (at block, 81) "},
    };
    const auto transform = GetParam().make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Samples values = randomSamples(c.length, 7);
        DefaultClip clip = stereoClip(values, values);
        EXPECT_EQ(messageOf([&] { transform->process(clip); }), c.message);
        EXPECT_EQ(channelOf(clip, 0), values);
        EXPECT_EQ(transform->getPreparedLength(), 0u);
    }
}

// Two passes at 8 prepare once; switching to 16 prepares again and allocates. A further pass at 16
// must neither allocate nor prepare.
TEST_P(Transform, PreparesTablesOncePerLengthAndThenProcessesWithoutAllocating) {
    const auto transform = GetParam().make();
    DefaultClip eight = stereoClip(randomSamples(8, 1), randomSamples(8, 2));
    DefaultClip sixteen = stereoClip(randomSamples(16, 3), randomSamples(16, 4));

    transform->process(eight);
    transform->process(eight);
    EXPECT_EQ(transform->getPreparationCount(), 1u);
    EXPECT_EQ(transform->getPreparedLength(), 8u);

    const long beforePreparing = allocationCount();
    transform->process(sixteen);
    EXPECT_GT(allocationCount() - beforePreparing, 0); // the counter does count
    EXPECT_EQ(transform->getPreparationCount(), 2u);
    EXPECT_EQ(transform->getPreparedLength(), 16u);

    const long before = allocationCount();
    transform->process(sixteen);
    EXPECT_EQ(allocationCount() - before, 0);
    EXPECT_EQ(transform->getPreparationCount(), 2u);
}

// The name generator appends each case's name, giving test names such as
// Transforms/Transform.MatchesPlainEvaluationOfItsDefinitionForEveryLength/RealForward.
INSTANTIATE_TEST_SUITE_P(Transforms, Transform, testing::ValuesIn(kTransforms),
                         [](const testing::TestParamInfo<TransformCase>& info) {
                             return std::string(info.param.name);
                         });

// Eight ones give an unscaled DC sum of 8, and the factor 0.5 makes it 4; every other slot,
// including the Nyquist slot at index 1, is zero.
TEST(RealDiscreteFourierTransform, ConstantOfEightFramesHasOnlyADcTerm) {
    DefaultClip clip(8, 1);
    for (uint32_t p = 0; p < 8; ++p)
        clip.setValue(0, p, 1.0);
    spl::RealDiscreteFourierTransform(spl::RealDiscreteFourierTransform::kForward).process(clip);
    EXPECT_NEAR(clip.getValue(0, 0), 4.0, 1e-15);
    for (uint32_t p = 1; p < 8; ++p)
        EXPECT_NEAR(clip.getValue(0, p), 0.0, 1e-15) << p;
}

// Both channels carry the same values; only channel 1 is checked, at a bound of 1e-14.
TEST(RealDiscreteFourierTransform, ForwardThenInverseRestoresTheInput) {
    spl::RealDiscreteFourierTransform forward(spl::RealDiscreteFourierTransform::kForward);
    spl::RealDiscreteFourierTransform inverse(spl::RealDiscreteFourierTransform::kInverse);
    for (uint32_t n : kLengths) {
        SCOPED_TRACE(n);
        const Samples values = randomSamples(n, 3 * n);
        DefaultClip clip = stereoClip(values, values);
        forward.process(clip);
        inverse.process(clip);
        EXPECT_LT(relativeError(channelOf(clip, 1), values), 1e-14);
    }
}

// The synthesis direction weighs the first coefficient fully, so it undoes the
// analysis only once that coefficient is halved.
TEST(DiscreteCosineTransform, AnalysisThenSynthesisRestoresTheInputWithHalvedFirstCoefficient) {
    spl::DiscreteCosineTransform analysis(spl::DiscreteCosineTransform::kAnalysis);
    spl::DiscreteCosineTransform synthesis(spl::DiscreteCosineTransform::kSynthesis);
    for (uint32_t n : kLengths) {
        SCOPED_TRACE(n);
        const Samples values = randomSamples(n, 5 * n);
        DefaultClip clip = stereoClip(values, values);
        analysis.process(clip);
        clip.setValue(0, 0, 0.5 * clip.getValue(0, 0));
        synthesis.process(clip);
        // Only channel 0 had its first coefficient halved, so only channel 0 is compared.
        EXPECT_LT(relativeError(channelOf(clip, 0), values), 1e-14);
    }
}

// Each processor runs once on a DefaultClip and once through a ForwardingClip over an identical
// target. EXPECT_EQ compares exact doubles, so the two results must agree bit for bit.
TEST(BlockProcessors, ClipsWithoutDirectStorageGetTheSameResults) {
    struct {
        const char* name;
        std::function<std::unique_ptr<spl::BlockProcessor>()> make;
    } const cases[] = {
        {"gain", [] { return std::make_unique<spl::Amplifier>(-0.3); }},
        {"window", [] { return std::make_unique<spl::RaisedCosineTable>(); }},
        // Regression: the transforms loaded each channel back through the base
        // setChannel, whose setLength cleared the other channel: all zeros came out.
        {"real DFT", [] { return std::make_unique<spl::RealDiscreteFourierTransform>(1); }},
        {"inverse real DFT",
         [] { return std::make_unique<spl::RealDiscreteFourierTransform>(-1); }},
        {"DCT", [] { return std::make_unique<spl::DiscreteCosineTransform>(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Samples left = randomSamples(64, 11), right = randomSamples(64, 12);
        DefaultClip direct = stereoClip(left, right);
        DefaultClip target = stereoClip(left, right);
        ForwardingClip forwarding(target);
        c.make()->process(direct);
        c.make()->process(forwarding);
        EXPECT_EQ(channelOf(target, 0), channelOf(direct, 0));
        EXPECT_EQ(channelOf(target, 1), channelOf(direct, 1));
    }
}

// ---- Window tables ----

struct WindowCase {
    const char* name;
    // A fresh multiplier per case, so no table from an earlier length carries over.
    std::function<std::unique_ptr<spl::TableMultiplier>()> make;
    Samples expected; // its length is the clip length
};

// sqrt(0.5) = sin(pi / 4), the length-4 power-complementary window's value at frames 1 and 3,
// whose entries follow sin(pi p / 4).
const double kHalfRoot2 = std::sqrt(0.5);
// At length 4, sine and cosine run one full period over the clip and the raised cosine is (1 +
// cos(2 pi p / 4)) / 2. The logistic with 4.0 passes 0.5 at frames 1 and 3. The triangle follows
// 2p / N rising and 2(N - p) / N falling, so N = 5 gives 0.8 at frames 2 and 3.
const WindowCase kWindows[] = {
    {"sine", [] { return std::make_unique<spl::SineTable>(); }, {0, 1, 0, -1}},
    {"cosine", [] { return std::make_unique<spl::CosineTable>(); }, {1, 0, -1, 0}},
    {"raised cosine", [] { return std::make_unique<spl::RaisedCosineTable>(); }, {1, 0.5, 0, 0.5}},
    {"power-complementary sine",
     [] { return std::make_unique<spl::PowerComplementarySineTable>(); },
     {0, kHalfRoot2, 1, kHalfRoot2}},
    {"triangle", [] { return std::make_unique<spl::TriangleTable>(); }, {0, 0.5, 1, 0.5}},
    // Odd lengths: the middle frame still rises and the peak stays below 1.
    {"triangle, odd",
     [] { return std::make_unique<spl::TriangleTable>(); },
     {0, 0.4, 0.8, 0.8, 0.4}},
    {"triangle, one frame", [] { return std::make_unique<spl::TriangleTable>(); }, {0}},
    {"logistic",
     [] { return std::make_unique<spl::LogisticTable>(4.0); },
     {1 / (1 + std::exp(4.0)), 0.5, 1 / (1 + std::exp(-4.0)), 0.5}},
};

// Twos in channel 1 show each channel is multiplied by the table rather than overwritten with it.
TEST(TableMultiplier, MultipliesEveryChannelByTheWindowShape) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        const auto window = c.make();
        const auto length = static_cast<uint32_t>(c.expected.size());
        const Samples ones(length, 1.0), twos(length, 2.0);
        DefaultClip clip = stereoClip(ones, twos);
        window->process(clip);
        for (uint32_t p = 0; p < length; ++p) {
            EXPECT_NEAR(clip.getValue(0, p), c.expected[p], 1e-15) << p;
            EXPECT_NEAR(clip.getValue(1, p), 2 * c.expected[p], 1e-15) << p;
        }
    }
}

TEST(TableMultiplier, RebuildsTheTableWhenTheLengthChanges) {
    spl::TriangleTable triangle;
    DefaultClip four = stereoClip(Samples(4, 1.0), Samples(4, 1.0));
    DefaultClip eight = stereoClip(Samples(8, 1.0), Samples(8, 1.0));
    triangle.process(four);
    triangle.process(eight);
    // The triangle for length 8 is p / 4 up to frame 4 and back down, which comes out only if the
    // table was built anew for 8.
    EXPECT_EQ(channelOf(eight, 1), (Samples{0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25}));
}

// Overlapping halves of the window add up to constant power.
TEST(PowerComplementarySineTable, SquaresOfHalfLengthShiftedCopiesSumToOne) {
    spl::PowerComplementarySineTable window;
    DefaultClip clip = stereoClip(Samples(64, 1.0), Samples(64, 1.0));
    window.process(clip);
    // Frames p and p + 32 lie half a window apart; with the sin(pi p / N) shape, the second is
    // cos(pi p / 64), so the squares sum to 1.
    for (uint32_t p = 0; p < 32; ++p) {
        const double a = clip.getValue(0, p), b = clip.getValue(0, p + 32);
        EXPECT_NEAR(a * a + b * b, 1.0, 1e-15) << p;
    }
}

} // namespace
