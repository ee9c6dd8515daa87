#include "limiter/QuenbyLimiter.h"

#include "limiter/QuenbyLimiterKernels.h"
#include "limiter/QuenbyLimiterSites.h"

#include "spl/error.h"
#include "spl/util.h"

#include <algorithm>
#include <cmath>

namespace {

using QuenbyLimiterKernels::ChannelSink;
using QuenbyLimiterKernels::clipped;
using QuenbyLimiterKernels::KernelSet;
using QuenbyLimiterKernels::kScanOverwrite;
using QuenbyLimiterSites::kBlockLengthCheck;
using QuenbyLimiterSites::kLengthCheck;
using QuenbyLimiterSites::kUnit;

uint32_t checkedBlockLength(uint32_t blockLength) {
    if (!spl::isPowerOfTwo(blockLength) || blockLength > QuenbyLimiter::kMaxBlockLength)
        spl::raiseError(spl::kAssertionError, kUnit, kBlockLengthCheck);
    return blockLength;
}

// Target gain of a peak: ceiling / magnitude, capped at 1.0. A magnitude of 0 gives
// infinity and one that is not a number gives NaN; both fail the comparison and
// target 1.0. Written without a branch, as peaks fall above and below the ceiling
// at random.
inline double targetGain(double magnitude, double ceilingGain) {
    const double g = ceilingGain / magnitude;
    return g < 1.0 ? g : 1.0;
}

// Segments up to this many frames are scaled by an inline loop rather than a call.
constexpr uint32_t kInlineSpan = 8;

// 1.0 / span for the spans music mostly has, so that a segment does not wait on a
// division for its step. Each entry is the correctly rounded quotient, exactly what
// the division gives.
constexpr uint32_t kReciprocalSpans = 64;
struct ReciprocalTable {
    double values[kReciprocalSpans];
};
constexpr ReciprocalTable makeReciprocalTable() {
    ReciprocalTable table{};
    for (uint32_t span = 1; span < kReciprocalSpans; ++span)
        table.values[span] = 1.0 / static_cast<double>(span);
    return table;
}
constexpr ReciprocalTable kReciprocals = makeReciprocalTable();

inline double reciprocal(uint32_t span) {
    return span < kReciprocalSpans ? kReciprocals.values[span] : 1.0 / static_cast<double>(span);
}

} // namespace

QuenbyLimiter::QuenbyLimiter(uint32_t blockLength)
    : blockLength_(checkedBlockLength(blockLength))
    , planes_{std::vector<double>(kGuardSamples + 2 * std::size_t{blockLength_}),
              std::vector<double>(kGuardSamples + 2 * std::size_t{blockLength_})}
    , ringMask_(2 * blockLength_ - 1)
    , peaks_{std::vector<uint32_t>(2 * std::size_t{blockLength_} + kScanOverwrite),
             std::vector<uint32_t>(2 * std::size_t{blockLength_} + kScanOverwrite)}
    , magnitudes_(2 * std::size_t{blockLength_} + kScanOverwrite)
    , segments_(2 * std::size_t{blockLength_} + kScanOverwrite) {
}

QuenbyLimiter::~QuenbyLimiter() = default;

void QuenbyLimiter::process(spl::Clip& block) {
    const uint32_t n = blockLength_;
    if (block.getLength() != n)
        spl::raiseError(spl::kAssertionError, kUnit, kLengthCheck);

    // A stereo DefaultClip (the owner's case) is worked on in its storage.
    if (auto* stored = dynamic_cast<spl::DefaultClip*>(&block);
        stored != nullptr && stored->getChannels() == kChannels) {
        const FramePieces frames{stored->writeFrames(0, 0, n), n, nullptr};
        processFrames(frames, frames);
        return;
    }

    // Any other clip takes the gain in place through setValue and then must pass
    // the join's channel check against the previous block's shape.
    const double gain = spl::decibelsToGain(inGain);
    const uint32_t channels = block.getChannels();
    for (uint32_t p = 0; p < n; ++p)
        for (uint32_t ch = 0; ch < channels; ++ch)
            block.setValue(ch, p, block.getValue(ch, p) * gain);
    const spl::ConcatClip joined(spl::ZeroClip(n, kChannels), block);
    (void)joined;

    // Nothing below can fail.
    const KernelSet& kernels = QuenbyLimiterKernels::forProcessor();
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        scanOlderHalf(kernels, ch);
    double* const l = sampleAt(0, n);
    double* const r = sampleAt(1, n);
    for (uint32_t p = 0; p < n; ++p) {
        l[p] = block.getValue(0, p);
        r[p] = block.getValue(1, p);
    }
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        peakCounts_[ch] = kernels.scan(sampleAt(ch, n), n, n, peaks_[ch].data(), peakCounts_[ch]);
    const double c = spl::decibelsToGain(ceiling);
    const double minimumGain = applyGainCurves(kernels, c);
    const double* const outL = sampleAt(0, 0);
    const double* const outR = sampleAt(1, 0);
    for (uint32_t p = 0; p < n; ++p) {
        block.setValue(0, p, hardLimit ? clipped(outL[p], c) : outL[p]);
        block.setValue(1, p, hardLimit ? clipped(outR[p], c) : outR[p]);
    }
    finishCall(minimumGain);
}

void QuenbyLimiter::processFrames(const FramePieces& incoming, const FramePieces& outgoing) {
    const uint32_t n = blockLength_;
    if (incoming.firstFrames > n || outgoing.firstFrames > n ||
        (incoming.firstFrames < n && incoming.second == nullptr) ||
        (outgoing.firstFrames < n && outgoing.second == nullptr))
        spl::raiseError(spl::kAssertionError, kUnit, kLengthCheck);

    const double gain = spl::decibelsToGain(inGain);
    const double c = spl::decibelsToGain(ceiling);
    const KernelSet& kernels = QuenbyLimiterKernels::forProcessor();
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        scanOlderHalf(kernels, ch);
    writeIncoming(kernels, incoming.first, 0, incoming.firstFrames, gain);
    writeIncoming(kernels, incoming.second, incoming.firstFrames, n - incoming.firstFrames, gain);
    const double minimumGain = applyGainCurves(kernels, c);
    readOutgoing(kernels, outgoing.first, 0, outgoing.firstFrames, c);
    readOutgoing(kernels, outgoing.second, outgoing.firstFrames, n - outgoing.firstFrames, c);
    finishCall(minimumGain);
}

double QuenbyLimiter::applyGainCurves(const KernelSet& kernels, double ceilingGain) {
    const uint32_t n = blockLength_;
    double minimumGain = 1.0;
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        lastPeakPosition_[ch] =
            applyGainCurve(kernels, ch, peakCounts_[ch], ceilingGain, minimumGain);
        lastValue_[ch] = *sampleAt(ch, 2 * n - 1);
        secondLastValue_[ch] = *sampleAt(ch, 2 * n - 2);
    }
    return minimumGain;
}

void QuenbyLimiter::finishCall(double minimumGain) {
    frontFrame_ ^= blockLength_; // the incoming half becomes the previous block
    maxReduction_.store(minimumGain, std::memory_order_relaxed);
}

void QuenbyLimiter::writeIncoming(const KernelSet& kernels, const double* s, uint32_t from,
                                  uint32_t count, double gainFactor) {
    if (count == 0)
        return;
    const uint32_t position = blockLength_ + from;
    ChannelSink left{sampleAt(0, position), peaks_[0].data(), peakCounts_[0]};
    ChannelSink right{sampleAt(1, position), peaks_[1].data(), peakCounts_[1]};
    kernels.writeScan(s, count, gainFactor, position, left, right);
    peakCounts_[0] = left.found;
    peakCounts_[1] = right.found;
}

void QuenbyLimiter::readOutgoing(const KernelSet& kernels, double* s, uint32_t from, uint32_t count,
                                 double ceilingGain) {
    kernels.readOut(sampleAt(0, from), sampleAt(1, from), s, count, hardLimit, ceilingGain);
}

void QuenbyLimiter::scanOlderHalf(const KernelSet& kernels, uint32_t channel) {
    const uint32_t n = blockLength_;
    const uint32_t previousLastPeak = lastPeakPosition_[channel];
    uint32_t* const out = peaks_[channel].data();

    // The peaks that the curve would drop (position + N < previousLastPeak) are not
    // looked for: the scan starts where the first surviving peak can be (the opening
    // peak at position 0 counts only while previousLastPeak <= N), which in music is
    // about N frames into the window. A peak at position p survives only when
    // p + N >= previousLastPeak; the one at p is found at step p + 1, which reads the
    // samples at p - 1 .. p + 1.
    std::size_t found = 0;
    if (previousLastPeak <= n)
        out[found++] = 0; // the opening peak
    const uint32_t first = previousLastPeak > n ? previousLastPeak - n + 1 : 2;

    // Scan the older half from `first`, in contiguous storage. When it lies at the
    // ring's end, mirror its last two samples before the ring's start, where the
    // newer half's scan reads them.
    if (first < n)
        found = kernels.scan(sampleAt(channel, first), n - first, first, out, found);
    double* const plane = planes_[channel].data();
    plane[0] = plane[kGuardSamples + ringMask_ - 1];
    plane[1] = plane[kGuardSamples + ringMask_];
    peakCounts_[channel] = found;
}

// Legend: a, b = the positions of two successive peaks, gA, gB their target gains,
// k = a frame's distance from a.
uint32_t QuenbyLimiter::applyGainCurve(const KernelSet& kernels, uint32_t channel,
                                       std::size_t count, double ceilingGain, double& minimumGain) {
    if (count == 0)
        return 0;
    const uint32_t n = blockLength_;
    const uint32_t* const peaks = peaks_[channel].data();
    double* const magnitudes = magnitudes_.data();
    uint32_t* const segments = segments_.data();

    // The segments that change anything (segment j runs from peak j - 1 to peak j),
    // listed without a branch, as loud peaks fall among the others at random. A
    // peak whose magnitude is not above the ceiling (or not a number) targets 1.0,
    // so a segment between two such peaks scales by exactly 1.0 and is left out;
    // testing the magnitude keeps the divisions out of the list, and a segment kept
    // whose gains both round to 1.0 still scales by exactly 1.0. The magnitudes are
    // kept because the samples at the peaks are scaled below.
    const double* const ring = sampleAt(channel, 0) - frontFrame_;
    const uint32_t front = frontFrame_;
    const uint32_t mask = ringMask_;
    std::size_t active = 0;
    magnitudes[0] = std::fabs(ring[(front + peaks[0]) & mask]);
    bool loudA = magnitudes[0] > ceilingGain;
    for (std::size_t j = 1; j < count; ++j) {
        const double magnitude = std::fabs(ring[(front + peaks[j]) & mask]);
        magnitudes[j] = magnitude;
        const bool loudB = magnitude > ceilingGain;
        segments[active] = static_cast<uint32_t>(j);
        active += loudA | loudB;
        loudA = loudB;
    }

    // Per segment g = gA + (k * step) * slope over [a, b). A segment never scales b
    // itself; g is monotonic in k, so a segment's smallest gain is at one of its
    // ends. Short segments, the common case, are scaled inline; one that crosses
    // the middle of the window is drawn in two contiguous pieces.
    double m = minimumGain;
    for (std::size_t i = 0; i < active; ++i) {
        const uint32_t j = segments[i];
        const uint32_t a = peaks[j - 1];
        const uint32_t b = peaks[j];
        const double gA = targetGain(magnitudes[j - 1], ceilingGain);
        const double slope = targetGain(magnitudes[j], ceilingGain) - gA;
        const uint32_t span = b - a;
        const double step = reciprocal(span);
        if (a < n && b > n) {
            kernels.ramp(sampleAt(channel, a), n - a, 0, gA, step, slope);
            kernels.ramp(sampleAt(channel, n), b - n, n - a, gA, step, slope);
        } else if (span <= kInlineSpan) {
            double* const s = sampleAt(channel, a);
            for (int32_t k = 0; k < static_cast<int32_t>(span); ++k)
                s[k] *= gA + (static_cast<double>(k) * step) * slope;
        } else {
            kernels.ramp(sampleAt(channel, a), span, 0, gA, step, slope);
        }
        const double lastGain = gA + (static_cast<double>(span - 1) * step) * slope;
        m = std::min(m, std::min(gA, lastGain));
    }
    minimumGain = m;
    return peaks[count - 1];
}

void QuenbyLimiter::copyPreviousBlock(spl::DefaultClip& out) const {
    const uint32_t n = blockLength_;
    out.assign(spl::ZeroClip(n, kChannels));
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        const double* const s = sampleAt(ch, 0);
        for (uint32_t p = 0; p < n; ++p)
            out.setValue(ch, p, s[p]);
    }
}
