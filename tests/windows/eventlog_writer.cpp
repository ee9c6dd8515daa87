// Writes one error and one information event through the operating system's
// sink, for eventlog_system.cmake to watch under Wine (whose event log prints
// what it is given to its debug channels).
#include "platform/eventlog.h"

int main() {
    platform::reportEvent(platform::EventType::error, "first event (eventlog_writer, 1)");
    platform::reportEvent(platform::EventType::information, "second event (eventlog_writer, 2)");
    return 0;
}
