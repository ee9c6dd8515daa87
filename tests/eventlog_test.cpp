// The operating system's event sink: each event is one datagram on the system log
// socket, in the layout syslog daemons and the journal read, and nothing of the
// process's own syslog state changes. A real datagram socket stands in for the
// system log: bound at a test path, or at /dev/log itself inside a private mount
// namespace.
#include "platform/eventlog.h"
#include "platform/eventlog_system.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::EventType;

// A datagram socket bound at `path`, standing in for the system log.
class LogSocket {
public:
    explicit LogSocket(std::string path)
        : path_(std::move(path))
        , fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        ::unlink(path_.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~LogSocket() {
        close();
        ::unlink(path_.c_str());
    }
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;

    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }

    // The next datagram, or "" when none comes within `timeout`.
    std::string receive(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        timeval wait{};
        wait.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        wait.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char datagram[4096];
        const ssize_t size = ::recv(fd_, datagram, sizeof datagram, 0);
        return size > 0 ? std::string(datagram, static_cast<std::size_t>(size)) : std::string();
    }

    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_;
    bool bound_ = false;
};

// Points the system sink at another socket for the life of the object.
class SystemLogAt {
public:
    explicit SystemLogAt(const std::string& path)
        : path_(path)
        , previousSink_(platform::setEventSink(nullptr))
        , previousPath_(platform::setSystemLogPath(path_.c_str())) {}
    ~SystemLogAt() {
        platform::setSystemLogPath(previousPath_);
        platform::setEventSink(previousSink_);
    }
    SystemLogAt(const SystemLogAt&) = delete;
    SystemLogAt& operator=(const SystemLogAt&) = delete;

private:
    std::string path_;
    platform::EventSink previousSink_;
    const char* previousPath_;
};

std::string socketPath(const char* name) {
    return ::testing::TempDir() + name + "-" + std::to_string(::getpid()) + ".sock";
}

struct Datagram {
    int priority = -1;
    std::string timestamp, identity, message;
    long pid = -1;
};

bool isDecimal(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "Mmm dd hh:mm:ss", as strftime's "%b %e %T".
bool isTimestamp(const std::string& text) {
    const char* shape = "Aaa _9 99:99:99";
    if (text.size() != std::strlen(shape))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = shape[i] == 'A'   ? (c >= 'A' && c <= 'Z')
                          : shape[i] == 'a' ? (c >= 'a' && c <= 'z')
                          : shape[i] == '9' ? (c >= '0' && c <= '9')
                          : shape[i] == '_' ? (c == ' ' || (c >= '1' && c <= '3'))
                                            : c == shape[i];
        if (!fits)
            return false;
    }
    return true;
}

// "<PRI>Mmm dd hh:mm:ss IDENT[PID]: MESSAGE", as glibc's syslog sends it; a
// datagram of another shape gives priority -1 and empty fields.
Datagram parse(const std::string& datagram) {
    const std::size_t close = datagram.find('>');
    const std::size_t pidEnd = datagram.find("]: ");
    const std::size_t pidStart = datagram.rfind('[', pidEnd);
    if (datagram.rfind('<', 0) != 0 || close == std::string::npos || pidEnd == std::string::npos ||
        pidStart == std::string::npos || pidStart < close + 17 || datagram[close + 16] != ' ')
        return {};
    Datagram parsed;
    const std::string priority = datagram.substr(1, close - 1);
    const std::string pid = datagram.substr(pidStart + 1, pidEnd - pidStart - 1);
    parsed.timestamp = datagram.substr(close + 1, 15);
    if (!isDecimal(priority) || !isDecimal(pid) || !isTimestamp(parsed.timestamp))
        return {};
    parsed.priority = std::stoi(priority);
    parsed.identity = datagram.substr(close + 17, pidStart - close - 17);
    parsed.pid = std::stol(pid);
    parsed.message = datagram.substr(pidEnd + 3);
    return parsed;
}

constexpr int kUserError = 1 * 8 + 3;
constexpr int kUserInformation = 1 * 8 + 6;

std::string utcTimestamp(std::time_t when) {
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%b %e %T", &utc);
    return text;
}

// The calendar is computed without the C library (whose calendar functions lock):
// it must agree with it on every kind of day, leap days and century years included.
TEST(SyslogTimestamp, AgreesWithTheCLibraryFrom1970To2200) {
    std::vector<std::time_t> times = {
        951'782'400,   // 29 Feb 2000
        4'107'542'399, // 28 Feb 2100, 23:59:59 (2100 has no leap day)
        4'107'542'400, // 1 Mar 2100
    };
    for (std::time_t when = 0; when < 7'258'118'400; when += 3 * 86'400 + 3'601)
        times.push_back(when);
    for (const std::time_t when : times) {
        char ours[platform::kSyslogTimestampSize];
        platform::formatSyslogTimestamp(when, ours);
        ASSERT_EQ(ours, utcTimestamp(when)) << when;
    }
}

TEST(SystemEventLog, OneDatagramPerEventInTheSyslogLayout) {
    LogSocket log(socketPath("eventlog-layout"));
    ASSERT_TRUE(log.bound());
    SystemLogAt redirect(log.path());
    const std::time_t before = std::time(nullptr);
    platform::reportEvent(EventType::error, "assertion error (at clip, 262)  (pluginadapter, 7)");
    platform::reportEvent(EventType::information, "AbstractAudioEffect::AbstractAudioEffect()");
    const std::time_t after = std::time(nullptr);

    const std::string first = log.receive();
    EXPECT_EQ(first.find('\0'), std::string::npos);
    const Datagram error = parse(first);
    EXPECT_EQ(error.priority, kUserError) << first;
    EXPECT_EQ(error.identity, platform::kEventSourceName);
    EXPECT_EQ(error.pid, ::getpid());
    EXPECT_EQ(error.message, "assertion error (at clip, 262)  (pluginadapter, 7)");
    // The time the event was sent, in UTC.
    EXPECT_TRUE(error.timestamp == utcTimestamp(before) || error.timestamp == utcTimestamp(after))
        << error.timestamp;

    const Datagram information = parse(log.receive());
    EXPECT_EQ(information.priority, kUserInformation);
    EXPECT_EQ(information.message, "AbstractAudioEffect::AbstractAudioEffect()");
    EXPECT_EQ(log.receive(std::chrono::milliseconds(50)), "") << "one datagram per event";

    // A text longer than a datagram takes is cut, not dropped.
    platform::reportEvent(EventType::error, std::string(5000, 'x').c_str());
    const Datagram cut = parse(log.receive());
    EXPECT_EQ(cut.identity, platform::kEventSourceName);
    EXPECT_GT(cut.message.size(), 1000u);
    EXPECT_EQ(cut.message, std::string(cut.message.size(), 'x'));
}

// Several threads write at once; every event arrives whole, once, with its own
// identity, process id and severity, and nothing else arrives. The writers keep
// only a few events in flight, so that the socket's queue (10 datagrams by the
// kernel's default) never fills: the test is about interleaving, not about drops.
TEST(SystemEventLog, BurstFromManyThreadsArrivesWhole) {
    LogSocket log(socketPath("eventlog-burst"));
    ASSERT_TRUE(log.bound());
    SystemLogAt redirect(log.path());
    constexpr int kThreads = 4;
    constexpr int kEventsPerThread = 2500;
    constexpr int kInFlight = 4;
    const uint64_t droppedBefore = platform::getDroppedEventCount();

    std::atomic<int> sent{0};
    std::atomic<int> received{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t, &sent, &received] {
            char text[64];
            for (int n = 0; n < kEventsPerThread; ++n) {
                while (sent.load() - received.load() >= kInFlight)
                    std::this_thread::yield();
                sent.fetch_add(1);
                std::snprintf(text, sizeof text, "thread %d event %d", t, n);
                platform::reportEvent(n % 2 == 0 ? EventType::error : EventType::information, text);
            }
        });
    }
    std::set<std::pair<int, int>> seen;
    std::vector<std::string> wrong;
    for (int i = 0; i < kThreads * kEventsPerThread; ++i) {
        const std::string datagram = log.receive();
        if (datagram.empty())
            break;
        received.fetch_add(1);
        const Datagram parsed = parse(datagram);
        int thread = -1, event = -1, end = 0;
        if (parsed.identity != platform::kEventSourceName || parsed.pid != ::getpid() ||
            std::sscanf(parsed.message.c_str(), "thread %d event %d%n", &thread, &event, &end) !=
                2 ||
            static_cast<std::size_t>(end) != parsed.message.size()) {
            wrong.push_back(datagram);
            continue;
        }
        if (parsed.priority != (event % 2 == 0 ? kUserError : kUserInformation) ||
            !seen.emplace(thread, event).second)
            wrong.push_back(datagram);
    }
    for (std::thread& writer : writers)
        writer.join();

    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
    EXPECT_EQ(seen.size(), std::size_t{kThreads * kEventsPerThread});
    EXPECT_EQ(platform::getDroppedEventCount(), droppedBefore);
    EXPECT_EQ(log.receive(std::chrono::milliseconds(50)), "") << "nothing else arrives";
}

// A socket that is full or missing costs the event, counted, and never waits.
TEST(SystemEventLog, FullOrMissingSocketDropsAndCountsWithoutWaiting) {
    LogSocket full(socketPath("eventlog-full"));
    ASSERT_TRUE(full.bound());
    const std::string missing = socketPath("eventlog-missing");
    ::unlink(missing.c_str());
    constexpr int kEvents = 200; // far more than the queue holds
    for (const std::string& path : {full.path(), missing}) {
        SCOPED_TRACE(path);
        SystemLogAt redirect(path);
        const uint64_t droppedBefore = platform::getDroppedEventCount();
        // Nobody reads the socket: a sink that waited for room would never return.
        auto writing = std::async(std::launch::async, [] {
            for (int n = 0; n < kEvents; ++n)
                platform::reportEvent(EventType::error, "dropped or not");
        });
        const bool returned =
            writing.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the sink waits for room";
        if (!returned)
            full.close(); // lets a waiting send fail, so the test can end
        writing.wait();
        const uint64_t dropped = platform::getDroppedEventCount() - droppedBefore;
        if (path == missing) {
            EXPECT_EQ(dropped, uint64_t{kEvents});
        } else {
            EXPECT_GT(dropped, 0u);
            int queued = 0;
            while (!full.receive(std::chrono::milliseconds(10)).empty())
                ++queued;
            EXPECT_EQ(dropped + queued, uint64_t{kEvents}) << "every event is sent or counted";
        }
    }
}

// Runs `body` in a child process whose mount namespace has a fresh /dev with
// a datagram socket at /dev/log, the path glibc's syslog and our default sink
// use. Answers what the socket received, one datagram a line, or "skip: why".
std::string receivedAtDevLog(void (*body)()) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "skip: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto answer = [&](const std::string& text) {
            (void)!::write(channel[1], text.data(), text.size());
            ::_exit(0);
        };
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                answer("skip: no private mount namespace");
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
            answer("skip: cannot mount a private /dev");
        LogSocket log("/dev/log");
        if (!log.bound())
            answer("skip: cannot bind /dev/log");
        body();
        std::string lines;
        for (std::string datagram;
             !(datagram = log.receive(std::chrono::milliseconds(200))).empty();)
            lines += datagram + "\n";
        answer(lines);
    }
    ::close(channel[1]);
    std::string output;
    char chunk[1024];
    for (ssize_t size; (size = ::read(channel[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(size));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return output;
}

// Regression: the sink wrapped each event in openlog/closelog, so after one event
// of ours the host's own messages lost its identity, facility and options. Here
// the host logs through glibc before and after one of our events, all of it
// received at /dev/log in a private mount namespace.
TEST(SystemEventLog, TheHostKeepsItsOwnSyslogIdentityAndFacility) {
    const std::string received = receivedAtDevLog([] {
        ::openlog("host", LOG_PID, LOG_LOCAL3);
        ::syslog(LOG_INFO, "host before");
        platform::reportEvent(EventType::error, "ours");
        ::syslog(LOG_INFO, "host after");
        ::closelog();
    });
    if (received.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << received;
    const int hostInformation = LOG_LOCAL3 | LOG_INFO;
    std::vector<Datagram> datagrams;
    std::size_t start = 0;
    for (std::size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
        datagrams.push_back(parse(received.substr(start, end - start)));
    ASSERT_EQ(datagrams.size(), 3u) << received;
    EXPECT_EQ(datagrams[0].identity, "host");
    EXPECT_EQ(datagrams[0].priority, hostInformation);
    EXPECT_EQ(datagrams[1].identity, platform::kEventSourceName);
    EXPECT_EQ(datagrams[1].priority, kUserError);
    EXPECT_EQ(datagrams[1].message, "ours");
    EXPECT_EQ(datagrams[2].identity, "host") << received;
    EXPECT_EQ(datagrams[2].priority, hostInformation) << received;
    EXPECT_EQ(datagrams[2].pid, datagrams[0].pid) << "the host's LOG_PID option";
    EXPECT_EQ(datagrams[2].message, "host after");
}

} // namespace
