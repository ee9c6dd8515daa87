/*
 * Routes the millisecond clock and sleep through hooks that can be swapped atomically, and falls
 * back to the operating system's functions declared in clock_system.h while a hook is null.
 */
#include "platform/clock.h"

#include "platform/clock_system.h"

#include <atomic>

namespace platform {

namespace {

using TickHook = uint32_t (*)() noexcept;
using SleepHook = void (*)(uint32_t) noexcept;

// nullptr stands for the operating system's service.
std::atomic<TickHook> tickHook{nullptr};
std::atomic<SleepHook> sleepHook{nullptr};

} // namespace

uint32_t tickCountMs() noexcept {
    // The acquire load pairs with the exchange in setClockHooks, so a newly installed hook is seen
    // in full.
    const TickHook hook = tickHook.load(std::memory_order_acquire);
    return hook != nullptr ? hook() : systemTickCountMs();
}

void sleepMs(uint32_t milliseconds) noexcept {
    const SleepHook hook = sleepHook.load(std::memory_order_acquire);
    if (hook != nullptr)
        hook(milliseconds);
    else
        systemSleepMs(milliseconds);
}

ClockHooks setClockHooks(ClockHooks hooks) noexcept {
    ClockHooks previous;
    // The two hooks are exchanged separately, so a concurrent caller may briefly see the new clock
    // with the old sleep.
    previous.tickCountMs = tickHook.exchange(hooks.tickCountMs, std::memory_order_acq_rel);
    previous.sleepMs = sleepHook.exchange(hooks.sleepMs, std::memory_order_acq_rel);
    return previous;
}

} // namespace platform
