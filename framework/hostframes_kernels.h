// The conversion kernels of HostFrames: the stereo case, the one hosts use, in
// one build per instruction set (platform/cpudispatch.h), all with one contract.
//
// Hosts hand one buffer per channel; the effect's frames are interleaved doubles.
// interleave* copies two host channels into frames as they are and answers 1 when
// any sample was not finite (NaN, +-infinity), else 0, so that the caller can mend
// the rare bad block afterwards. split* copies frames into two host channels, each
// sample as toHostSample gives it. The plain loops are the reference: every other
// build gives their bits, for every input, under every floating-point mode.
//
// Any frame count, any alignment; the channels and the frames must not overlap.
// No allocation, lock or system call.
#pragma once

#include "platform/cpudispatch.h"

#include <cstdint>
#include <cstring>

namespace spl {

// The sample rules, written on the bits: integer compares and masks keep loops
// over many samples branch-free. Internal linkage, like everything the kernel
// builds share (see platform/vectorlanes.h).
namespace {

// 1 when the sample is NaN or infinite, else 0: the exponent bits are all set.
inline uint32_t nonFinite(float x) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u;
}
inline uint32_t nonFinite(double x) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u;
}

// `value` when its magnitude is at most the double whose bits are `largestBits`,
// else +0.0. For a double with its sign cleared, the order of the bit patterns is
// the order of the values, with infinity and NaN above every finite value.
inline double keepAtMost(double value, uint64_t largestBits) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t keep = (bits & 0x7FFFFFFFFFFFFFFFu) <= largestBits ? ~uint64_t{0} : 0;
    bits &= keep;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

constexpr uint64_t kLargestFloatBits = 0x47EFFFFFE0000000u;  // FLT_MAX as a double
constexpr uint64_t kLargestDoubleBits = 0x7FEFFFFFFFFFFFFFu; // DBL_MAX

// A sample as the host receives it: finite and representable in Sample, else 0.
template <typename Sample>
Sample toHostSample(double value) noexcept;
template <>
inline float toHostSample<float>(double value) noexcept {
    return static_cast<float>(keepAtMost(value, kLargestFloatBits));
}
template <>
inline double toHostSample<double>(double value) noexcept {
    return keepAtMost(value, kLargestDoubleBits);
}

} // namespace

// One build of the stereo kernels.
struct HostKernelSet {
    platform::InstructionSet instructionSet;
    uint32_t (*interleaveFloat)(const float* left, const float* right, double* frames,
                                uint32_t count) noexcept;
    uint32_t (*interleaveDouble)(const double* left, const double* right, double* frames,
                                 uint32_t count) noexcept;
    void (*splitFloat)(const double* frames, float* left, float* right, uint32_t count) noexcept;
    void (*splitDouble)(const double* frames, double* left, double* right, uint32_t count) noexcept;
};

// The build a processing call uses: the best this library holds for the
// processor, within the limit of platform::limitInstructionSet.
const HostKernelSet& hostKernels() noexcept;

// The best build this library holds at or below `set` (its instructionSet says
// which), for tests and benchmarks; the processor must support it.
const HostKernelSet& hostKernelsFor(platform::InstructionSet set) noexcept;

} // namespace spl
