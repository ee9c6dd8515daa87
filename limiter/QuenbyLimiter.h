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
// - Peak detector priming: each channel's scan starts from the window itself
//   (z = frame 0, y = frame 1 at step 2), so it compares neighbouring samples only,
//   and a peak that ended the previous call's curve is always found again at its
//   translated position, even at window position 1. lastValue/secondLastValue keep
//   the last two values each channel's scan read (window frames 2N-1 and 2N-2) so
//   the state stays inspectable; the scan does not read them.
// - lastPeakPosition is the position of the last peak of the previous call in that
//   call's window; peaks of the current call that lie before it (position + N <
//   lastPeakPosition) are dropped before the curve is drawn, so a frame takes its
//   gain from one call's curve only. The sample at the last peak of a call and
//   everything after it receive no gain in that call.
// - A peak of magnitude 0, or one that is not a number, targets gain 1.0, so a NaN
//   reaching the window never spreads over the ramp around it.
// - Storage: the 2N-frame window, the per-channel peak lists (2N entries each) and
//   previousBlock are sized in the constructor; process() only indexes and copies.
//   Hot loops run on contiguous interleaved storage; the peak scan walks both
//   channels in one branch-free pass.
// - Failures: a block of the wrong length or channel count raises spl's runtime
//   error before any state of the limiter changes (the input gain may already have
//   been applied to a block of the wrong channel count). The limiter never catches.
#pragma once

#include "spl/clip.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class QuenbyLimiter : public spl::BlockProcessor {
public:
    // Every clip the limiter handles is stereo.
    static constexpr uint32_t kChannels = 2;
    // The 2N-frame window must fit a DefaultClip.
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

    // Any thread. Smallest gain the curve applied in the most recent call.
    double getMaxReduction() const { return maxReduction_.load(std::memory_order_relaxed); }

    // State, for the owner and for tests; read on the audio thread between calls.
    uint32_t getChannels() const { return kChannels; }
    uint32_t getBlockLength() const { return blockLength_; }
    uint32_t getLastPeakPosition(uint32_t channel) const { return lastPeakPosition_.at(channel); }
    double getLastValue(uint32_t channel) const { return lastValue_.at(channel); }
    double getSecondLastValue(uint32_t channel) const { return secondLastValue_.at(channel); }
    const spl::DefaultClip& getPreviousBlock() const { return previousBlock_; }

    // Settings, written by the owner on the audio thread before each process() call.
    double inGain = 0.0;    // input gain, dB
    double ceiling = 0.0;   // output ceiling, dB
    bool hardLimit = false; // clip the outgoing samples at +-ceiling

private:
    // Finds the peaks of both channels of the window (unchanged) and returns how many
    // each channel's list holds.
    std::array<std::size_t, kChannels> scanPeaks(const double* window);

    // Drops the peaks before the previous call's last one and scales one channel of
    // the window by the gain curve through the rest; lowers minimumGain to the
    // smallest gain applied. Returns the position of the channel's last peak (0 when
    // none is left).
    uint32_t applyGainCurve(double* window, uint32_t channel, std::size_t count, double ceilingGain,
                            uint32_t previousLastPeak, double& minimumGain);

    const uint32_t blockLength_;
    std::array<double, kChannels> lastValue_{};
    std::array<double, kChannels> secondLastValue_{};
    std::array<uint32_t, kChannels> lastPeakPosition_{};
    spl::DefaultClip previousBlock_;
    std::atomic<double> maxReduction_{1.0};

    spl::DefaultClip window_; // 2N frames, rebuilt in every call
    // Per channel, the window positions of its peaks, strictly increasing; 2N entries
    // each, of which a call uses [head, count). A peak's magnitude is read from the
    // window when its segment is drawn, before the curve touches that sample.
    std::array<std::vector<uint32_t>, kChannels> peaks_;
};
