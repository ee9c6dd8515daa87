// The millisecond clock and sleeping, for the editor's timing.
//
// tickCountMs is a free-running millisecond count as an unsigned 32-bit value
// that wraps about every 49.7 days; compare two readings by their difference
// (modulo 2^32), never by their order. On Linux it is CLOCK_MONOTONIC, so it
// neither jumps with the wall clock nor stops while the process sleeps.
// sleepMs blocks the calling thread for at least that many milliseconds.
//
// Test seam: setClockHooks replaces both services for the whole process and
// returns the hooks it replaces; a null member stands for the operating
// system's service (and is reported as null). Tests install a fake clock that
// a fake sleep advances, and put the previous hooks back.
//
// Threads: any; the hooks are read and replaced atomically. Never call sleepMs
// on the audio thread.
#pragma once

#include <cstdint>

namespace platform {

uint32_t tickCountMs() noexcept;
void sleepMs(uint32_t milliseconds) noexcept;

struct ClockHooks {
    uint32_t (*tickCountMs)() noexcept = nullptr;
    void (*sleepMs)(uint32_t milliseconds) noexcept = nullptr;
};

// Replaces the clock and the sleep; returns the previous hooks.
ClockHooks setClockHooks(ClockHooks hooks) noexcept;

} // namespace platform
