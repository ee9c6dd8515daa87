// The operating system's event sink behind platform::reportEvent; one source file
// per operating system defines it. Internal to platform/ (and its tests).
#pragma once

#include "platform/eventlog.h"

#include <cstddef>
#include <ctime>

namespace platform {

// Writes one event of the given type to the system log under kEventSourceName.
// An event the system log does not take is dropped and counted, nothing more.
void writeSystemEvent(EventType type, const char* text) noexcept;

inline constexpr std::size_t kSyslogTimestampSize = 16;

// The syslog timestamp "Mmm dd hh:mm:ss" (strftime's "%b %e %T") of a time in
// seconds since 1970, in UTC. No lock, no allocation. (Linux)
void formatSyslogTimestamp(std::time_t seconds, char (&out)[kSyslogTimestampSize]) noexcept;

} // namespace platform
