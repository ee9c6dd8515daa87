// Per-sample processors: one sample in, one sample out, with whatever state the
// processor keeps between calls.
//
// Thread contract: an object is used by one thread at a time; process() never
// allocates, locks or throws, so it may run on an audio thread. Construction and
// the equalizer's design may throw (unit "proc") and allocate.
#pragma once

#include <array>
#include <memory>

namespace spl {

class SampleProcessor {
public:
    virtual ~SampleProcessor() = default;
    virtual double process(double x) = 0;

protected:
    SampleProcessor() = default;
    SampleProcessor(const SampleProcessor&) = default;
    SampleProcessor& operator=(const SampleProcessor&) = default;
};

// A second-order recursive filter in direct form I:
//   y[n] = (b2 x[n-2] + b1 x[n-1] + b0 x[n] - a1 y[n-1] - a2 y[n-2]) / a0,
// each coefficient divided by a0 and the terms summed in that order.
//
// Invariants: a0 is finite and not zero (checked when the coefficients are set,
// check 21); the input and output histories always hold three values, newest
// first, zero after construction and reset().
class BiquadFilter : public SampleProcessor {
public:
    struct Coefficient {
        double a0 = 1.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double b0 = 1.0;
        double b1 = 0.0;
        double b2 = 0.0;
    };

    // The identity filter: b0 = a0 = 1, the rest 0.
    BiquadFilter();
    explicit BiquadFilter(const Coefficient& coefficients);

    double process(double x) override;

    // Takes new coefficients and keeps the history, so a filter can be retuned
    // while it runs. Fails (check 21) and keeps the old ones when a0 is 0 or not
    // finite.
    void setCoefficients(const Coefficient& coefficients);
    const Coefficient& getCoefficients() const { return coefficients_; }
    // Clears both histories.
    void reset();

private:
    Coefficient coefficients_;
    // The coefficients divided by a0, in the order of the sum.
    double nb2_ = 0.0, nb1_ = 0.0, nb0_ = 1.0, na1_ = 0.0, na2_ = 0.0;
    std::array<double, 3> inputs_{};  // x[0] newest
    std::array<double, 3> outputs_{}; // y[0] newest
};

// A biquad designed from a shape, a corner or centre frequency, a quality and a
// gain, owning the filter it designs.
//
// The designs map the analogue prototypes below onto the unit circle with the
// bilinear transform, prewarped so that the frequency f0 lands exactly where it is
// asked for. With w0 = 2 pi f0 / fs, alpha = sin(w0) / (2 Q) and the shelf and peak
// amplitude A = 10^(gainDb / 40) (A squared is the gain at the shelf or the peak):
//   low-pass   H(s) = 1 / (s^2 + s/Q + 1)
//   high-pass  H(s) = s^2 / (s^2 + s/Q + 1)
//   peaking    H(s) = (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1)
//   low shelf  H(s) = A (s^2 + sqrt(A)/Q s + A) / (A s^2 + sqrt(A)/Q s + 1)
//   high shelf H(s) = A (A s^2 + sqrt(A)/Q s + 1) / (s^2 + sqrt(A)/Q s + A)
// Q is the resonance of the pass filters, the bandwidth of the peak and the slope
// of the shelves (1/sqrt(2) is the steepest shelf without overshoot); gainDb is
// ignored by the pass filters. A shelf or peak at 0 dB is the identity.
class BiquadEqualizer {
public:
    enum class Shape { LowPass, HighPass, Peaking, LowShelf, HighShelf };

    // Fails (unit "proc", check 41) unless sampleRateHz > 0, 0 < frequencyHz <
    // sampleRateHz / 2, q > 0 and gainDb is finite.
    BiquadEqualizer(Shape shape, double sampleRateHz, double frequencyHz, double q,
                    double gainDb = 0.0);
    BiquadEqualizer(const BiquadEqualizer&) = delete;
    BiquadEqualizer& operator=(const BiquadEqualizer&) = delete;

    static BiquadFilter::Coefficient design(Shape shape, double sampleRateHz, double frequencyHz,
                                            double q, double gainDb);

    double process(double x) { return filter_->process(x); }
    const BiquadFilter::Coefficient& getCoefficients() const { return coefficients_; }

private:
    BiquadFilter::Coefficient coefficients_;
    std::unique_ptr<SampleProcessor> filter_;
};

// Output = x + the previous output.
class RunningSum : public SampleProcessor {
public:
    double process(double x) override {
        sum_ = x + sum_;
        return sum_;
    }

private:
    double sum_ = 0.0;
};

// Output = x - the previous input.
class FirstDifference : public SampleProcessor {
public:
    double process(double x) override {
        const double y = x - previous_;
        previous_ = x;
        return y;
    }

private:
    double previous_ = 0.0;
};

} // namespace spl
