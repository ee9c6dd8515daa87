// Processor dispatch: which build of the vector kernels a processing call runs.
//
// Hot loops that gain from wide vectors come in one build per instruction set:
// the plain loop (any processor), SSE2 (every x86-64 processor, and our 32-bit x86
// builds, which are compiled for it) and AVX2 (compiled in a source of its own
// with -mavx2, run only where the processor has it). A unit with such kernels asks
// kernelInstructionSet() once per processing call and runs the best build it holds
// at or below the answer. The choice is an ordinary branch in ordinary code, so it
// works alike on every platform and under every sanitizer.
//
// Tests and benchmarks lower the answer with limitInstructionSet() to run the
// builds below the processor's best on the same machine.
//
// Threads: any thread, the audio thread included. No allocation, lock or system
// call: the processor's features are read by the compiler's runtime when the
// library loads, the choice and the limit are relaxed atomics, and nothing here
// is a function-local static (whose first use could take a lock).
#pragma once

#include <atomic>

namespace platform {

// Instruction sets the kernels are built for, each a superset of the one before.
enum class InstructionSet : int { plain = 0, sse2 = 1, avx2 = 2 };

// The widest instruction set the processor and the operating system support (the
// operating system must save the AVX registers); plain on processors other than x86.
InstructionSet processorInstructionSet() noexcept;

namespace detail {
// What processing calls use, or -1 until first asked (constant-initialised).
extern std::atomic<int> gKernelSet;
// Finds it from the processor and the limit, and keeps it.
int findKernelSet() noexcept;
} // namespace detail

// What processing calls use: the processor's set, lowered to the limit. One load
// of a kept value (the first call finds it).
inline InstructionSet kernelInstructionSet() noexcept {
    const int set = detail::gKernelSet.load(std::memory_order_relaxed);
    return static_cast<InstructionSet>(set >= 0 ? set : detail::findKernelSet());
}

// Sets the limit (initially the widest set, that is none). Takes effect from the
// next processing call on; calls already running finish with their choice.
void limitInstructionSet(InstructionSet limit) noexcept;

// "plain", "sse2", "avx2".
const char* instructionSetName(InstructionSet set) noexcept;

} // namespace platform
