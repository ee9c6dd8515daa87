// The limiter's hot loops as kernels, in one build per instruction set
// (platform/cpudispatch.h), all with one contract: the peak scan, the write of the
// incoming block with its scan, the gain ramp and the copy of the outgoing block
// with its hard clip. The plain loops are the reference: every other build gives
// their bits, and the same peak lists, for every input under every floating-point
// mode.
//
// Peaks: sample y, with z before it and x after it, is a peak when the slope into
// it changes sign there, (x - y) * (y - z) < 0, and leads away from zero,
// (y - z) * y > 0. A scan appends the window position of every peak to a list
// (after `found` entries) and answers the new count. Branch-free: the scans write
// candidates past the entries they keep, so a list needs kScanOverwrite entries of
// room beyond the most it can keep.
//
// No allocation, lock or system call. Audio thread (or any single thread).
#pragma once

#include "platform/cpudispatch.h"

#include <cstddef>
#include <cstdint>

namespace QuenbyLimiterKernels {

// Entries past the last kept peak that a scan may write (the vector scans store
// four candidates at a time).
constexpr std::size_t kScanOverwrite = 3;

// Where a de-interleaving write puts one channel's samples and lists its peaks.
struct ChannelSink {
    double* plane;   // the channel's window samples for the frames written
    uint32_t* peaks; // the channel's peak list
    std::size_t found;
};

// One build of the kernels.
struct KernelSet {
    platform::InstructionSet instructionSet;

    // Peak scan over `count` consecutive window samples, x[0] at window position
    // `position`; x[-1] and x[-2] must be the two samples before it.
    std::size_t (*scan)(const double* x, uint32_t count, uint32_t position, uint32_t* peaks,
                        std::size_t found);

    // Writes `count` interleaved stereo frames, times `gain`, into the two sinks'
    // planes and scans them as they are written; the first frame lies at window
    // position `position`, and the two samples before each plane's first must be
    // in place. Updates the sinks' counts.
    void (*writeScan)(const double* frames, uint32_t count, double gain, uint32_t position,
                      ChannelSink& left, ChannelSink& right);

    // Multiplies `count` samples by a stretch of the linear ramp
    // g(k) = gA + (k * step) * slope, from k = first on (first + count < 2^31).
    void (*ramp)(double* samples, uint32_t count, uint32_t first, double gA, double step,
                 double slope);

    // Interleaves `count` samples of two planes into stereo frames, clipped at
    // +-ceilingGain (as clipped() does) when hardLimit is set.
    void (*readOut)(const double* left, const double* right, double* frames, uint32_t count,
                    bool hardLimit, double ceilingGain);
};

// The build a processing call uses: the best this library holds for the
// processor, within the limit of platform::limitInstructionSet.
const KernelSet& forProcessor() noexcept;

// The best build this library holds at or below `set` (its instructionSet says
// which), for tests and benchmarks; the processor must support it.
const KernelSet& forInstructionSet(platform::InstructionSet set) noexcept;

// Internal linkage, like everything the kernel builds share (see
// platform/vectorlanes.h).
namespace {

// v clipped to +-ceilingGain; NaN passes unchanged.
inline double clipped(double v, double ceilingGain) {
    v = v > ceilingGain ? ceilingGain : v;
    return v < -ceilingGain ? -ceilingGain : v;
}

} // namespace

} // namespace QuenbyLimiterKernels
