// The operating system's event sink behind platform::reportEvent; one source file
// per operating system defines it. Internal to platform/.
#pragma once

#include "platform/eventlog.h"

namespace platform {

// Writes one event of the given type to the system log under kEventSourceName.
// Failures of the system log are ignored.
void writeSystemEvent(EventType type, const char* text) noexcept;

} // namespace platform
