// The operating system's clock and sleep behind platform/clock.h; one source
// file per operating system defines them. Internal to platform/.
#pragma once

#include <cstdint>

namespace platform {

uint32_t systemTickCountMs() noexcept;
void systemSleepMs(uint32_t milliseconds) noexcept;

} // namespace platform
