// QuenbyLimiter: the look-ahead peak limiter that works on blocks of N stereo frames.
//
// Each process() call returns, in the caller's clip, the block it was given one call
// earlier (a delay of exactly N frames, the look-ahead): after the input gain, the
// previous block and the new one form a window of 2N frames; per channel (no stereo
// linking) the window is scanned for peaks, i.e. strict local extrema whose slope
// leads away from zero; each peak gets the target gain ceiling / magnitude, capped at
// 1.0; between two successive peaks the gain moves linearly from the first target to
// the second and multiplies the window in place. The first half of the window leaves,
// the second half is kept for the next call, and an optional hard clip bounds the
// outgoing samples to +-ceiling. The smallest gain of the call is kept for the meter.
//
// Conventions and invariants:
// - Levels: inGain and ceiling are in dB; they become linear factors through
//   spl::decibelsToGain afresh in every call. maxReduction is a linear factor in
//   (0, 1], 1.0 when the last call reduced nothing.
// - Peaks: each channel's list opens with position 0 of the window; the detector
//   compares neighbouring window samples only (at position 2 it reads frames 0
//   and 1). lastValue/secondLastValue hold the last two values of each channel's
//   window (frames 2N-1 and 2N-2) for inspection; the detector does not read them.
// - lastPeakPosition is the position of the last peak of the previous call in that
//   call's window; peaks of the current call that lie before it (position + N <
//   lastPeakPosition) are dropped before the curve is drawn. So a frame takes its
//   gain from one call's curve only, and the sample at the last peak of a call and
//   everything after it receive no gain in that call.
// - A peak of magnitude 0, or one that is not a number, targets gain 1.0, so a NaN
//   reaching the window never spreads over the ramp around it.
// - process() and processFrames() allocate nothing: the planes, the per-channel
//   peak lists and the gain curve's scratch are sized in the constructor. A stereo
//   DefaultClip is read and written through its storage; any other clip goes
//   through getValue/setValue; processFrames() takes the frames where the owner
//   keeps them (its FIFOs).
// - Failures: a block of the wrong length or channel count raises spl's runtime
//   error before any state of the limiter changes (the input gain may already have
//   been applied to a block of the wrong channel count). The limiter never catches.
#pragma once

#include "spl/blockprocessor.h"
#include "spl/clip.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuenbyLimiterKernels {
struct KernelSet;
}

class QuenbyLimiter : public spl::BlockProcessor {
public:
    // Every clip the limiter handles is stereo.
    static constexpr uint32_t kChannels = 2;
    // Keeps the 2N-frame window within the largest clip the sample library makes.
    static constexpr uint32_t kMaxBlockLength = spl::DefaultClip::kMaxLength / 2;

    // blockLength (N) must be a power of two, at least 2 and at most kMaxBlockLength;
    // otherwise raises "assertion error (at QuenbyLimiterVST, 24) ". Allocates all
    // storage; call it off the audio thread.
    explicit QuenbyLimiter(uint32_t blockLength);
    ~QuenbyLimiter() override;

    QuenbyLimiter(const QuenbyLimiter&) = delete;
    QuenbyLimiter& operator=(const QuenbyLimiter&) = delete;

    // Audio thread. Replaces the block (N frames, 2 channels) by the block of the
    // previous call, limited. No allocation, lock or system call. A block of another
    // length raises "assertion error (at QuenbyLimiterVST, 72) " before anything
    // changes; one of another channel count raises "assertion error (at clip, 174) "
    // after the input gain was applied to it, with the limiter's state unchanged.
    void process(spl::Clip& block) override;

    // Interleaved stereo frames in at most two contiguous pieces, as they lie in a
    // ring buffer: `firstFrames` frames at `first`, the rest of the block at
    // `second`.
    struct FramePieces {
        double* first = nullptr;
        uint32_t firstFrames = 0;
        double* second = nullptr;
    };

    // Audio thread. process() on frames in storage of the owner's own (its FIFOs),
    // saving the copies through a clip: reads the N incoming frames from
    // `incoming` and writes the N outgoing ones to `outgoing`; the two may be the
    // same memory. Pieces that cannot hold N frames raise the length check (72)
    // before anything changes.
    void processFrames(const FramePieces& incoming, const FramePieces& outgoing);

    // Any thread. Smallest gain the curve applied in the most recent call.
    double getMaxReduction() const { return maxReduction_.load(std::memory_order_relaxed); }

    // State, for the owner and for tests; read on the audio thread between calls.
    uint32_t getChannels() const { return kChannels; }
    uint32_t getBlockLength() const { return blockLength_; }
    uint32_t getLastPeakPosition(uint32_t channel) const { return lastPeakPosition_.at(channel); }
    double getLastValue(uint32_t channel) const { return lastValue_.at(channel); }
    double getSecondLastValue(uint32_t channel) const { return secondLastValue_.at(channel); }
    // Copies the kept half of the window (the previous block, with the gain it has
    // received so far) into `out` as N frames of 2 channels. May allocate.
    void copyPreviousBlock(spl::DefaultClip& out) const;

    // Settings, written by the owner on the audio thread before each process() call.
    double inGain = 0.0;    // input gain, dB
    double ceiling = 0.0;   // output ceiling, dB
    bool hardLimit = false; // clip the outgoing samples at +-ceiling

private:
    // The window is a ring of two N-frame halves, one contiguous plane of 2N samples
    // per channel. frontFrame_ (0 or N) is where the older half, the previous block,
    // starts; the incoming block is written into the other half (the one that left
    // in the previous call), de-interleaved and with the input gain applied on the
    // way in, where its peaks are also found from the registers it passes through
    // (the older half's are found just before); the older half leaves interleaved,
    // with the hard clip applied on the way out; then the halves swap roles. So
    // window position p of a channel lies at plane[(frontFrame_ + p) mod 2N], each
    // half is contiguous, and a stretch of positions that crosses N is walked in two
    // pieces. Two guard samples before each plane mirror its last two, so a scan can
    // read the two samples before any ring position at the addresses just below it.
    static constexpr std::size_t kGuardSamples = 2;

    // Address of channel `channel`'s sample at window position `position` (< 2N).
    double* sampleAt(uint32_t channel, uint32_t position) {
        return planes_[channel].data() + kGuardSamples + ((frontFrame_ + position) & ringMask_);
    }
    const double* sampleAt(uint32_t channel, uint32_t position) const {
        return planes_[channel].data() + kGuardSamples + ((frontFrame_ + position) & ringMask_);
    }

    // The private steps of a call take the kernels chosen for it
    // (QuenbyLimiterKernels::forProcessor, once per call).
    using Kernels = QuenbyLimiterKernels::KernelSet;

    // Writes `count` interleaved frames, times gainFactor, into the window's
    // second half from its frame `from` on, and appends their peaks to the peak
    // lists as it goes (the older half's are listed already). Pieces come in order.
    void writeIncoming(const Kernels& kernels, const double* samples, uint32_t from, uint32_t count,
                       double gainFactor);
    // Writes `count` frames of the window's first half from its frame `from` on as
    // interleaved samples, clipped at +-ceilingGain when hardLimit is set.
    void readOutgoing(const Kernels& kernels, double* samples, uint32_t from, uint32_t count,
                      double ceilingGain);
    // Applies both channels' gain curves through their listed peaks; records the
    // detector state; answers the smallest gain applied.
    double applyGainCurves(const Kernels& kernels, double ceilingGain);
    // Makes the incoming half the previous block and publishes the reduction.
    void finishCall(double minimumGain);

    // Starts one channel's peak list (peaks_, peakCounts_) with the peaks of the
    // window's older half that can survive against the previous call's last peak.
    // The newer half's peaks are appended as it is written.
    void scanOlderHalf(const Kernels& kernels, uint32_t channel);

    // Scales one channel of the window by the gain curve through its listed peaks;
    // lowers minimumGain to the smallest gain applied. Returns the position of the
    // channel's last peak (0 when none is listed).
    uint32_t applyGainCurve(const Kernels& kernels, uint32_t channel, std::size_t count,
                            double ceilingGain, double& minimumGain);

    const uint32_t blockLength_;
    std::array<double, kChannels> lastValue_{};
    std::array<double, kChannels> secondLastValue_{};
    std::array<uint32_t, kChannels> lastPeakPosition_{};
    std::atomic<double> maxReduction_{1.0};

    // Per channel, kGuardSamples guards then the 2N-sample ring of the window.
    std::array<std::vector<double>, kChannels> planes_;
    const uint32_t ringMask_; // 2N - 1
    uint32_t frontFrame_ = 0; // ring index of window position 0: 0 or N
    // Per channel, the window positions of its peaks, strictly increasing; room for
    // every position plus the few entries a scan may write past those it keeps.
    std::array<std::vector<uint32_t>, kChannels> peaks_;
    std::array<std::size_t, kChannels> peakCounts_{}; // entries of peaks_ kept
    // Scratch of applyGainCurve, one channel at a time, as long as a peak list: the
    // magnitude of every listed peak, and the indices of the segments that scale.
    std::vector<double> magnitudes_;
    std::vector<uint32_t> segments_;
};
