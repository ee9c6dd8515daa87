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
    , peaks_(2 * std::size_t{blockLength_}) {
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

    double minimumGain = 1.0;
    std::array<uint32_t, kChannels> lastPeaks{};
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        lastPeaks[ch] = limitChannel(window, ch, c, lastPeakPosition_[ch], minimumGain);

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

// Legend: s = this channel's samples in the window (stride kChannels); z, y, x = the
// three most recent samples of the scan, x the newest; d = slope into y.
uint32_t QuenbyLimiter::limitChannel(double* window, uint32_t channel, double ceilingGain,
                                     uint32_t previousLastPeak, double& minimumGain) {
    constexpr std::size_t stride = kChannels;
    const uint32_t frames = 2 * blockLength_;
    double* const s = window + channel;
    Peak* const peaks = peaks_.data();

    // Peak scan, branch-free: every step writes a candidate and keeps it only when
    // y is a strict extremum leading away from zero. The list opens with frame 0.
    peaks[0] = {0, std::fabs(s[0])};
    std::size_t count = 1;
    double z = s[0];
    double y = s[stride];
    for (uint32_t i = 2; i < frames; ++i) {
        const double x = s[i * stride];
        const double d = y - z;
        const bool isPeak = ((x - y) * d < 0.0) & (d * y > 0.0);
        peaks[count] = {i - 1, std::fabs(y)};
        count += isPeak ? 1 : 0;
        z = y;
        y = x;
    }

    // Drop the peaks before the previous call's last peak (its positions are N higher).
    std::size_t head = 0;
    while (head < count && peaks[head].position + blockLength_ < previousLastPeak)
        ++head;
    if (head == count)
        return 0;

    // Gain curve: per segment one division, then g = gA + t * (gB - gA). g is
    // monotonic in t, so the segment's smallest gain is at one of its ends.
    double m = minimumGain;
    for (std::size_t j = head; j + 1 < count; ++j) {
        const Peak a = peaks[j];
        const Peak b = peaks[j + 1];
        const double gA = targetGain(a.magnitude, ceilingGain);
        const double gB = targetGain(b.magnitude, ceilingGain);
        if (gA == 1.0 && gB == 1.0)
            continue;
        const uint32_t span = b.position - a.position;
        const double step = 1.0 / static_cast<double>(span);
        const double slope = gB - gA;
        double* out = s + std::size_t{a.position} * stride;
        for (uint32_t k = 0; k < span; ++k) {
            const double t = static_cast<double>(k) * step;
            out[k * stride] *= gA + t * slope;
        }
        const double lastGain = gA + static_cast<double>(span - 1) * step * slope;
        m = std::min(m, std::min(gA, lastGain));
    }
    minimumGain = m;
    return peaks[count - 1].position;
}
