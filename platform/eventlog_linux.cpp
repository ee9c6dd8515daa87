#include "platform/eventlog_system.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

constexpr const char* kDefaultSocketPath = "/dev/log";

// PRI = facility * 8 + severity: facility user (1), severity error (3) or
// information (6).
constexpr int kFacilityUser = 1;
constexpr int kSeverityError = 3;
constexpr int kSeverityInformation = 6;

// One datagram: the header (at most about 60 bytes) and an event text of the
// framework's longest (1023 characters) fit; a longer text is cut.
constexpr std::size_t kMaxDatagram = 2048;

std::atomic<const char*> socketPath{kDefaultSocketPath};
std::atomic<uint64_t> droppedEvents{0};

void drop() noexcept {
    droppedEvents.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// Computed here from the seconds since 1970: the C library's calendar functions
// take the lock of its time-zone state, which the audio thread must not wait for.
void formatSyslogTimestamp(std::time_t seconds, char (&out)[kSyslogTimestampSize]) noexcept {
    static constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t secondOfDay = seconds - days * 86400;
    // Civil date from days since 1970-01-01, in eras of 400 years that start on
    // 1 March, so that the leap day ends a year.
    const int64_t shifted = days + 719468;
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month =
        static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    std::snprintf(out, sizeof out, "%s %2d %02d:%02d:%02d", kMonths[month - 1], day,
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
}

void writeSystemEvent(EventType type, const char* text) noexcept {
    const int priority =
        kFacilityUser * 8 + (type == EventType::error ? kSeverityError : kSeverityInformation);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char timestamp[kSyslogTimestampSize];
    formatSyslogTimestamp(now.tv_sec, timestamp);

    char datagram[kMaxDatagram];
    const int written =
        std::snprintf(datagram, sizeof datagram, "<%d>%s %s[%ld]: %s", priority, timestamp,
                      kEventSourceName, static_cast<long>(::getpid()), text);
    if (written < 0) {
        drop();
        return;
    }
    const std::size_t size = std::min(static_cast<std::size_t>(written), sizeof datagram - 1);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const char* path = socketPath.load(std::memory_order_acquire);
    const std::size_t pathLength = std::strlen(path);
    if (pathLength >= sizeof address.sun_path) {
        drop();
        return;
    }
    std::memcpy(address.sun_path, path, pathLength + 1);

    // A socket of our own for each event, closed again: no descriptor outlives
    // the call, and a forked child inherits nothing. Non-blocking: a full queue
    // fails at once instead of holding the caller.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        drop();
        return;
    }
    const ssize_t sent = ::sendto(fd, datagram, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent != static_cast<ssize_t>(size))
        drop();
    ::close(fd);
}

uint64_t getDroppedEventCount() noexcept {
    return droppedEvents.load(std::memory_order_relaxed);
}

const char* setSystemLogPath(const char* path) noexcept {
    return socketPath.exchange(path != nullptr ? path : kDefaultSocketPath,
                               std::memory_order_acq_rel);
}

} // namespace platform
