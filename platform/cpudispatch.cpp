#include "platform/cpudispatch.h"

#include <atomic>

namespace platform {

namespace {

// Constant-initialised, like gKernelSet: no guard, nothing to run when the
// library loads.
std::atomic<int> gLimit{static_cast<int>(InstructionSet::avx2)};

int lowered(InstructionSet processor, int limit) noexcept {
    const int set = static_cast<int>(processor);
    return set < limit ? set : limit;
}

} // namespace

namespace detail {

std::atomic<int> gKernelSet{-1};

int findKernelSet() noexcept {
    int set = lowered(processorInstructionSet(), gLimit.load(std::memory_order_relaxed));
    // Kept unless a limit was set meanwhile, whose choice then stands.
    int unknown = -1;
    if (!gKernelSet.compare_exchange_strong(unknown, set, std::memory_order_relaxed))
        set = unknown;
    return set;
}

} // namespace detail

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

void limitInstructionSet(InstructionSet limit) noexcept {
    gLimit.store(static_cast<int>(limit), std::memory_order_relaxed);
    detail::gKernelSet.store(lowered(processorInstructionSet(), static_cast<int>(limit)),
                             std::memory_order_relaxed);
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
