// The system event log: one event per call, written under one source name.
//
// reportEvent hands the event to the current sink. The default sink is the
// operating system's log. On Linux that is the system log socket (/dev/log, a
// Unix datagram socket that the journal or a syslog daemon reads): each event is
// one datagram in the layout glibc's syslog sends,
//     <PRI>Mmm dd hh:mm:ss Kestrune Product[PID]: text
// with facility user and severity error or information (PRI 11 or 14) and the
// time in UTC. The sink sends it itself, on a socket of its own that it closes
// again, and never calls openlog, syslog or closelog: nothing process-wide
// changes, so a host's own syslog identity, facility and options stay as the
// host set them. A socket that is full or missing, or any other failure, drops
// the event and counts it (getDroppedEventCount); nothing is retried or waited
// for. A text too long for one datagram is cut.
// On Windows the sink is the event log: the source kEventSourceName registered
// and deregistered around each event, reported with the type's value, category
// 0, event id 0 and the text as its one string; a failure there is ignored.
//
// Test seams: setEventSink replaces the sink for the whole process and returns the
// one it replaces; passing nullptr restores the operating system's sink (which
// setEventSink also reports as nullptr). Tests install a sink that records the
// events they cause and put the previous one back; they never read the system log.
// setSystemLogPath points the operating system's sink at another socket, so that
// a test can bind one and read what the sink sends.
//
// Threads: reportEvent may run on any thread, also concurrently, and on the
// host's audio thread for error events: the sink pointer, the socket path and the
// drop count are atomics; the operating system's sink builds its datagram on the
// stack, allocates nothing and takes no lock. It makes a few system calls
// (socket, sendto, close), none of which waits.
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

// Events the operating system's sink has dropped since the process started.
uint64_t getDroppedEventCount() noexcept;

// Replaces the path of the system log socket ("/dev/log"); returns the previous
// one. nullptr restores "/dev/log". The string must stay valid while it is set.
const char* setSystemLogPath(const char* path) noexcept;

} // namespace platform
