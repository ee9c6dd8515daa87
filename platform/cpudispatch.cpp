#include "platform/cpudispatch.h"

#include <atomic>

namespace platform {

namespace {

// Constant-initialised: no guard, nothing to run when the library loads.
std::atomic<int> gLimit{static_cast<int>(InstructionSet::avx2)};

} // namespace

InstructionSet processorInstructionSet() noexcept {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // The compiler's runtime reads the feature bits (and, for AVX2, whether the
    // operating system saves the wide registers) once, in a constructor that runs
    // when the library loads; these are loads of what it found.
    if (__builtin_cpu_supports("avx2"))
        return InstructionSet::avx2;
    if (__builtin_cpu_supports("sse2"))
        return InstructionSet::sse2;
#endif
    return InstructionSet::plain;
}

InstructionSet kernelInstructionSet() noexcept {
    const int processor = static_cast<int>(processorInstructionSet());
    const int limit = gLimit.load(std::memory_order_relaxed);
    return static_cast<InstructionSet>(processor < limit ? processor : limit);
}

void limitInstructionSet(InstructionSet limit) noexcept {
    gLimit.store(static_cast<int>(limit), std::memory_order_relaxed);
}

const char* instructionSetName(InstructionSet set) noexcept {
    switch (set) {
    case InstructionSet::plain:
        return "plain";
    case InstructionSet::sse2:
        return "sse2";
    case InstructionSet::avx2:
        return "avx2";
    }
    return "unknown";
}

} // namespace platform
