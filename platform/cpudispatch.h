// Builds of hot loops for processors with AVX2, beside the baseline x86-64 build.
//
// QUENBY_WITH_AVX2_BUILD on a function makes the compiler emit an AVX2 build and
// a baseline build of it and pick one when the library is loaded (an indirect
// function). QUENBY_AVX2_ONLY marks a function written for AVX2 alone; callers
// choose it with quenbyCpuHasAvx2(). Elsewhere, and where indirect functions are
// unavailable (ThreadSanitizer builds resolve them before its runtime is ready;
// Windows DLLs have none, and GCC for Windows cannot keep the 32-byte stack
// slots of AVX values aligned), only the baseline build exists.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32) &&         \
    !defined(QUENBY_NO_CPU_DISPATCH)
#define QUENBY_CPU_DISPATCH 1
#define QUENBY_WITH_AVX2_BUILD __attribute__((target_clones("avx2", "default")))
#define QUENBY_AVX2_ONLY __attribute__((target("avx2")))
inline bool quenbyCpuHasAvx2() noexcept {
    return __builtin_cpu_supports("avx2");
}
#else
#define QUENBY_WITH_AVX2_BUILD
#endif
