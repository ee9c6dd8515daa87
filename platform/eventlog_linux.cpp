#include "platform/eventlog_system.h"

#include <syslog.h>

namespace platform {

void writeSystemEvent(EventType type, const char* text) noexcept {
    const int priority = type == EventType::error ? LOG_ERR : LOG_INFO;
    // Opened and closed around each event: a plug-in keeps no log handle, and the
    // host may have opened the log under its own identity.
    openlog(kEventSourceName, LOG_PID, LOG_USER);
    syslog(priority, "%s", text);
    closelog();
}

} // namespace platform
