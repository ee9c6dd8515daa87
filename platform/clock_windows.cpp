#include "platform/clock_system.h"

#include <windows.h>

namespace platform {

// Milliseconds since the system started, wrapping after about 49.7 days; it
// advances in steps of the system timer (10 to 16 ms), which is all the
// editor's timing needs.
uint32_t systemTickCountMs() noexcept {
    return static_cast<uint32_t>(GetTickCount());
}

void systemSleepMs(uint32_t milliseconds) noexcept {
    Sleep(static_cast<DWORD>(milliseconds));
}

} // namespace platform
