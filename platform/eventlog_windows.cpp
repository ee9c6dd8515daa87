#include "platform/eventlog_system.h"

#include <windows.h>

namespace platform {

static_assert(static_cast<WORD>(EventType::error) == EVENTLOG_ERROR_TYPE &&
                  static_cast<WORD>(EventType::information) == EVENTLOG_INFORMATION_TYPE,
              "event types carry the event log's values");

void writeSystemEvent(EventType type, const char* text) noexcept {
    // Registered and deregistered around each event: a plug-in keeps no handle.
    // Results are not checked: an event that cannot be written is lost.
    HANDLE source = RegisterEventSourceA(nullptr, kEventSourceName);
    if (source == nullptr)
        return;
    const char* strings[] = {text};
    // Category 0, event id 0, no user, exactly one string, no raw data.
    ReportEventA(source, static_cast<WORD>(type), 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}

} // namespace platform
