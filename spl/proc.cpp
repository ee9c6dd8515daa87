/*
 * Turns coefficients into a running second-order filter, and turns an equalizer setting (shape,
 * rates, Q, gain) into coefficients. The equalizer's members are built in declaration order:
 * coefficients_ is designed first, then copied into the BiquadFilter it owns through the processor
 * base. A bad setting therefore fails before any filter is allocated. BiquadFilter divides by a0
 * once, when coefficients are set, so each process() call is only multiplies and adds. Failed
 * checks go out through raiseError with the unit "proc".
 */
#include "spl/proc.h"

#include "spl/error.h"
#include "spl/util.h"

#include <cmath>

namespace spl {

namespace {

constexpr const char* kUnit = "proc";

// Check numbers of this unit; each stands here once.
enum Check : int {
    kBadLeadingCoefficient = 21,
    kBadEqualizerSetting = 41,
};

} // namespace

BiquadFilter::BiquadFilter()
    : BiquadFilter(Coefficient()) {
}

// setCoefficients runs the a0 check, so a zero or non-finite a0 makes the constructor itself
// throw.
BiquadFilter::BiquadFilter(const Coefficient& coefficients) {
    setCoefficients(coefficients);
}

void BiquadFilter::setCoefficients(const Coefficient& coefficients) {
    const double a0 = coefficients.a0;
    // The check comes before any assignment, so a failing call leaves both the stored and the
    // normalised coefficients as they were; -0.0 also compares equal to 0.0.
    if (!std::isfinite(a0) || a0 == 0.0)
        raiseError(kAssertionError, kUnit, kBadLeadingCoefficient);
    coefficients_ = coefficients;
    // Dividing here keeps process() free of division; for example a0 = 2 and b0 = 1 give nb0_ =
    // 0.5.
    nb2_ = coefficients.b2 / a0;
    nb1_ = coefficients.b1 / a0;
    nb0_ = coefficients.b0 / a0;
    na1_ = coefficients.a1 / a0;
    na2_ = coefficients.a2 / a0;
}

// Only the histories are cleared; the coefficients stay, so the same response restarts from
// silence.
void BiquadFilter::reset() {
    inputs_.fill(0.0);
    outputs_.fill(0.0);
}

// Both histories shift by one, newest first, before the sum; outputs_[0] still holds y[n-1] until
// the new y overwrites it. With the identity coefficients (nb0_ = 1, the rest 0) every x comes
// straight back.
double BiquadFilter::process(double x) {
    inputs_[2] = inputs_[1];
    inputs_[1] = inputs_[0];
    inputs_[0] = x;
    outputs_[2] = outputs_[1];
    outputs_[1] = outputs_[0];
    const double y = nb2_ * inputs_[2] + nb1_ * inputs_[1] + nb0_ * inputs_[0] -
                     na1_ * outputs_[1] - na2_ * outputs_[2];
    outputs_[0] = y;
    return y;
}

BiquadEqualizer::BiquadEqualizer(Shape shape, double sampleRateHz, double frequencyHz, double q,
                                 double gainDb)
    : coefficients_(design(shape, sampleRateHz, frequencyHz, q, gainDb))
    , filter_(std::make_unique<BiquadFilter>(coefficients_)) {
}

// Each design substitutes s = (1 - z^-1) / (t (1 + z^-1)), t = tan(w0 / 2), into its
// prototype and multiplies numerator and denominator by t^2 (1 + z^-1)^2 / (1 + t^2).
// Since 2t / (1 + t^2) = sin w0 and (1 - t^2) / (1 + t^2) = cos w0, every coefficient
// becomes a short expression in cos w0, alpha and A; the denominator s^2 + s/Q + 1,
// for one, turns into (1 + alpha) - 2 cos w0 z^-1 + (1 - alpha) z^-2.
BiquadFilter::Coefficient BiquadEqualizer::design(Shape shape, double sampleRateHz,
                                                  double frequencyHz, double q, double gainDb) {
    // Each test is written as a negated comparison so that a NaN argument fails it. Keeping the
    // frequency below half the rate puts w0 inside (0, pi), so sin w0 and hence alpha stay
    // positive.
    if (!(sampleRateHz > 0.0) || !(frequencyHz > 0.0) || !(frequencyHz < 0.5 * sampleRateHz) ||
        !(q > 0.0) || !std::isfinite(q) || !std::isfinite(gainDb))
        raiseError(kAssertionError, kUnit, kBadEqualizerSetting);

    const double w0 = 2.0 * kPi * frequencyHz / sampleRateHz;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    // For example gainDb = 6 gives A = 10^0.15, about 1.413, and A squared, about 1.995, is the
    // linear gain at the shelf or peak.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double shelfTerm = 2.0 * std::sqrt(a) * alpha;

    // k starts as the identity defaults; each of the five shapes below overwrites all six fields.
    BiquadFilter::Coefficient k;
    switch (shape) {
    // At z = 1 the numerator sums to 2 (1 - cos w0) and the denominator to 2 - 2 cos w0, so the
    // gain at DC is exactly 1.
    case Shape::LowPass:
        k.b0 = 0.5 * (1.0 - cosW);
        k.b1 = 1.0 - cosW;
        k.b2 = 0.5 * (1.0 - cosW);
        k.a0 = 1.0 + alpha;
        k.a1 = -2.0 * cosW;
        k.a2 = 1.0 - alpha;
        break;
    // At z = -1, b0 - b1 + b2 = 2 (1 + cos w0) = a0 - a1 + a2, so the gain at half the sample rate
    // is exactly 1.
    case Shape::HighPass:
        k.b0 = 0.5 * (1.0 + cosW);
        k.b1 = -(1.0 + cosW);
        k.b2 = 0.5 * (1.0 + cosW);
        k.a0 = 1.0 + alpha;
        k.a1 = -2.0 * cosW;
        k.a2 = 1.0 - alpha;
        break;
    // With A = 1 (0 dB) the numerator equals the denominator term for term, and the filter is the
    // identity.
    case Shape::Peaking:
        k.b0 = 1.0 + alpha * a;
        k.b1 = -2.0 * cosW;
        k.b2 = 1.0 - alpha * a;
        k.a0 = 1.0 + alpha / a;
        k.a1 = -2.0 * cosW;
        k.a2 = 1.0 - alpha / a;
        break;
    // At z = 1 the numerator sums to 4 A^2 (1 - cos w0) and the denominator to 4 (1 - cos w0), so
    // the DC gain is A^2.
    case Shape::LowShelf:
        k.b0 = a * ((a + 1.0) - (a - 1.0) * cosW + shelfTerm);
        k.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW);
        k.b2 = a * ((a + 1.0) - (a - 1.0) * cosW - shelfTerm);
        k.a0 = (a + 1.0) + (a - 1.0) * cosW + shelfTerm;
        k.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW);
        k.a2 = (a + 1.0) + (a - 1.0) * cosW - shelfTerm;
        break;
    // At z = -1 the numerator gives 4 A^2 (1 + cos w0) and the denominator 4 (1 + cos w0), so the
    // gain at half the sample rate is A^2.
    case Shape::HighShelf:
        k.b0 = a * ((a + 1.0) + (a - 1.0) * cosW + shelfTerm);
        k.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW);
        k.b2 = a * ((a + 1.0) + (a - 1.0) * cosW - shelfTerm);
        k.a0 = (a + 1.0) - (a - 1.0) * cosW + shelfTerm;
        k.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW);
        k.a2 = (a + 1.0) - (a - 1.0) * cosW - shelfTerm;
        break;
    }
    return k;
}

} // namespace spl
