// Scoped flush-to-zero for the processing call.
//
// ScopedDenormalFlush saves the floating-point control state on construction,
// sets flush-to-zero and denormals-are-zero, and restores the saved state on
// destruction, so the caller's mode is untouched after the processing call. On
// x86 that is the MXCSR register (bits FTZ 0x8000 and DAZ 0x0040; x87 arithmetic
// is not affected); on other processors the guard does nothing.
//
// Threads: the control state belongs to the calling thread; construct and destroy
// the guard on the same thread, in one scope. No system call, no allocation.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64) ||                                  \
    (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define QUENBY_FPU_HAS_MXCSR 1
#else
#define QUENBY_FPU_HAS_MXCSR 0
#endif

namespace platform {

class ScopedDenormalFlush {
public:
#if QUENBY_FPU_HAS_MXCSR
    static constexpr unsigned kFlushBits = 0x8040u;

    ScopedDenormalFlush() noexcept
        : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushBits);
    }
    ~ScopedDenormalFlush() {
        _mm_setcsr(saved_);
    }
#else
    ScopedDenormalFlush() noexcept {
    }
    ~ScopedDenormalFlush() = default;
#endif

    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
#if QUENBY_FPU_HAS_MXCSR
    unsigned saved_;
#endif
};

} // namespace platform
