#include "limiter/QuenbyLimiter.h"

#include "spl/error.h"
#include "spl/util.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr const char* kUnit = "QuenbyLimiterVST";

// Check numbers of this unit; each stands here once.
enum Check : int {
    kBlockLengthCheck = 24,
    kLengthCheck = 72,
};

uint32_t checkedBlockLength(uint32_t blockLength) {
    if (!spl::isPowerOfTwo(blockLength) || blockLength > QuenbyLimiter::kMaxBlockLength)
        spl::raiseError(spl::kAssertionError, kUnit, kBlockLengthCheck);
    return blockLength;
}

// Target gain of a peak: ceiling / magnitude, capped at 1.0. A magnitude of 0 (or
// not a number) fails the comparison and targets 1.0, never a division by zero.
inline double targetGain(double magnitude, double ceilingGain) {
    return magnitude > ceilingGain ? ceilingGain / magnitude : 1.0;
}

} // namespace

QuenbyLimiter::QuenbyLimiter(uint32_t blockLength)
    : blockLength_(checkedBlockLength(blockLength))
    , previousBlock_(blockLength_, kChannels)
    , window_(2 * blockLength_, kChannels)
    , peaks_{std::vector<uint32_t>(2 * std::size_t{blockLength_}),
             std::vector<uint32_t>(2 * std::size_t{blockLength_})} {
}

QuenbyLimiter::~QuenbyLimiter() = default;

void QuenbyLimiter::process(spl::Clip& block) {
    const uint32_t n = blockLength_;
    if (block.getLength() != n)
        spl::raiseError(spl::kAssertionError, kUnit, kLengthCheck);

    const double gain = spl::decibelsToGain(inGain);
    const double c = spl::decibelsToGain(ceiling);
    const std::size_t halfSamples = std::size_t{n} * kChannels;

    // Input gain, in place on the caller's block. A stereo DefaultClip (the owner's
    // case) is reached through its storage; any other clip through getValue/setValue.
    auto* stored = dynamic_cast<spl::DefaultClip*>(&block);
    if (stored != nullptr && stored->getChannels() == kChannels) {
        double* samples = stored->writeFrames(0, 0, n);
        if (gain != 1.0)
            for (std::size_t i = 0; i < halfSamples; ++i)
                samples[i] *= gain;
    } else {
        stored = nullptr;
        const uint32_t channels = block.getChannels();
        for (uint32_t p = 0; p < n; ++p)
            for (uint32_t ch = 0; ch < channels; ++ch)
                block.setValue(ch, p, block.getValue(ch, p) * gain);
    }

    // Joining the block to the previous one checks that the channel counts agree;
    // the join itself is never read, the window below is built from storage.
    const spl::ConcatClip joined(previousBlock_, block);
    (void)joined;

    // The window: previous block, then the new one.
    double* window = window_.writeFrames(0, 0, 2 * n);
    const double* previous = previousBlock_.readFrames(0, 0, n);
    std::copy(previous, previous + halfSamples, window);
    if (stored != nullptr) {
        const double* samples = stored->readFrames(0, 0, n);
        std::copy(samples, samples + halfSamples, window + halfSamples);
    } else {
        double* out = window + halfSamples;
        for (uint32_t p = 0; p < n; ++p)
            for (uint32_t ch = 0; ch < kChannels; ++ch)
                *out++ = block.getValue(ch, p);
    }

    const std::array<std::size_t, kChannels> peakCounts = scanPeaks(window);
    double minimumGain = 1.0;
    std::array<uint32_t, kChannels> lastPeaks{};
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        lastPeaks[ch] =
            applyGainCurve(window, ch, peakCounts[ch], c, lastPeakPosition_[ch], minimumGain);

    // The hard clip bounds the outgoing half before it is handed over.
    if (hardLimit) {
        for (std::size_t i = 0; i < halfSamples; ++i) {
            double v = window[i];
            v = v > c ? c : v;
            window[i] = v < -c ? -c : v;
        }
    }

    // Hand-over: the first half leaves; the state changes only once it has left.
    if (stored != nullptr)
        std::copy(window, window + halfSamples, stored->writeFrames(0, 0, n));
    else
        block.assign(spl::RangedClip(window_, 0, n));

    std::copy(window + halfSamples, window + 2 * halfSamples, previousBlock_.writeFrames(0, 0, n));
    const std::size_t lastFrame = (2 * std::size_t{n} - 1) * kChannels;
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        lastPeakPosition_[ch] = lastPeaks[ch];
        lastValue_[ch] = window[lastFrame + ch];
        secondLastValue_[ch] = window[lastFrame - kChannels + ch];
    }
    maxReduction_.store(minimumGain, std::memory_order_relaxed);
}

// Legend: w = the interleaved window; for each channel, z, y, x are the three most
// recent samples of the scan, x the newest, and d the slope into y.
std::array<std::size_t, QuenbyLimiter::kChannels> QuenbyLimiter::scanPeaks(const double* w) {
    static_assert(kChannels == 2, "the scan walks both channels of a frame together");
    const uint32_t frames = 2 * blockLength_;
    uint32_t* const left = peaks_[0].data();
    uint32_t* const right = peaks_[1].data();

    // Branch-free: every step writes a candidate position to each list and keeps it
    // only when y is a strict extremum leading away from zero. Each list opens with
    // frame 0. The two channels form independent chains in one pass over the window.
    left[0] = 0;
    right[0] = 0;
    std::size_t countL = 1;
    std::size_t countR = 1;
    double zL = w[0];
    double zR = w[1];
    double yL = w[2];
    double yR = w[3];
    for (uint32_t i = 2; i < frames; ++i) {
        const double xL = w[2 * std::size_t{i}];
        const double xR = w[2 * std::size_t{i} + 1];
        const double dL = yL - zL;
        const double dR = yR - zR;
        const bool peakL = ((xL - yL) * dL < 0.0) & (dL * yL > 0.0);
        const bool peakR = ((xR - yR) * dR < 0.0) & (dR * yR > 0.0);
        left[countL] = i - 1;
        right[countR] = i - 1;
        countL += peakL ? 1 : 0;
        countR += peakR ? 1 : 0;
        zL = yL;
        zR = yR;
        yL = xL;
        yR = xR;
    }
    return {countL, countR};
}

// Legend: s = this channel's samples in the window (stride kChannels); a, b = the
// positions of two successive peaks, gA, gB their target gains.
uint32_t QuenbyLimiter::applyGainCurve(double* window, uint32_t channel, std::size_t count,
                                       double ceilingGain, uint32_t previousLastPeak,
                                       double& minimumGain) {
    constexpr std::size_t stride = kChannels;
    double* const s = window + channel;
    const uint32_t* const peaks = peaks_[channel].data();

    // Drop the peaks before the previous call's last peak (its positions are N higher).
    std::size_t head = 0;
    while (head < count && peaks[head] + blockLength_ < previousLastPeak)
        ++head;
    if (head == count)
        return 0;

    // Gain curve: per segment one division, then g = gA + t * (gB - gA). A segment
    // scales [a, b) and never b itself, so each peak's magnitude is read before its
    // sample is scaled; b's gain is carried over as the next segment's gA. g is
    // monotonic in t, so a segment's smallest gain is at one of its ends.
    double m = minimumGain;
    uint32_t a = peaks[head];
    double gA = targetGain(std::fabs(s[std::size_t{a} * stride]), ceilingGain);
    for (std::size_t j = head + 1; j < count; ++j) {
        const uint32_t b = peaks[j];
        const double gB = targetGain(std::fabs(s[std::size_t{b} * stride]), ceilingGain);
        if (gA != 1.0 || gB != 1.0) {
            const uint32_t span = b - a;
            const double step = 1.0 / static_cast<double>(span);
            const double slope = gB - gA;
            double* out = s + std::size_t{a} * stride;
            for (uint32_t k = 0; k < span; ++k) {
                const double t = static_cast<double>(k) * step;
                out[k * stride] *= gA + t * slope;
            }
            const double lastGain = gA + static_cast<double>(span - 1) * step * slope;
            m = std::min(m, std::min(gA, lastGain));
        }
        a = b;
        gA = gB;
    }
    minimumGain = m;
    return a;
}
