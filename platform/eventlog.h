// The system event log: one event per call, written under one source name.
//
// reportEvent hands the event to the current sink. The default sink is the
// operating system's log: on Linux syslog with the identity kEventSourceName,
// information events at LOG_INFO and error events at LOG_ERR, the log opened and
// closed again for every event, so that no handle is kept between events; on
// Windows the event log, the source kEventSourceName registered and deregistered
// around each event, reported with the type's value, category 0, event id 0 and
// the text as its one string. A failure of the system log is ignored: the event
// is then lost, nothing else.
//
// Test seam: setEventSink replaces the sink for the whole process and returns the
// one it replaces; passing nullptr restores the operating system's sink (which
// setEventSink also reports as nullptr). Tests install a sink that records the
// events they cause and put the previous one back; they never read the system log.
//
// Threads: reportEvent may run on any thread, also concurrently; the sink pointer
// is read and replaced atomically. A sink must itself be safe to call from several
// threads. Writing an event to the system log makes system calls, so an event
// written from the audio thread blocks it for that time.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr const char* kEventSourceName = "Kestrune Product";

// The two event types, with the values of the Windows event log.
enum class EventType : uint16_t {
    error = 1,
    information = 4,
};

using EventSink = void (*)(EventType type, const char* text);

// Writes one event through the current sink. A null text writes nothing.
void reportEvent(EventType type, const char* text) noexcept;

// Replaces the sink; returns the previous one (nullptr for the system log).
EventSink setEventSink(EventSink sink) noexcept;

} // namespace platform
