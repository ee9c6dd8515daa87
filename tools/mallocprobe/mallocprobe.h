// The allocation probe: a program that links it replaces malloc and its
// relatives (calloc, realloc, memalign, aligned_alloc, posix_memalign) with
// versions that count every call while counting is switched on, then hand it to
// the C library. The program must export its symbols (ENABLE_EXPORTS), so that
// plug-ins it loads, which carry their own C++ runtime, allocate through the
// probe too. Sanitizer runtimes replace malloc themselves: leave the probe out
// of sanitizer builds.
//
// Threads: counting counts allocations on every thread; switch it on and off
// around the calls to be measured.
#pragma once

namespace mallocprobe {

void startCounting() noexcept;
void stopCounting() noexcept;
// Allocations counted since the program started.
long allocations() noexcept;

} // namespace mallocprobe
