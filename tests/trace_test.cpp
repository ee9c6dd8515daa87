/*
 * Tests the platform event sink and the spl reporting built on it. They cover replacing the sink,
 * and how runGuarded turns a raised error or any other thrown value into one error event and a
 * failure result. They also check that traceStep emits an information event only for capture
 * levels 0 and 1, and that reportFailure cuts an overlong text. Each test reads back what its
 * EventCapture collected.
 */
#include "eventcapture.h"

#include "framework/guard.h"
#include "framework/trace.h"
#include "platform/eventlog.h"
#include "spl/error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::EventType;

TEST(EventSink, ReplacementReturnsThePreviousSinkAndNullRestoresTheSystemLog) {
    const platform::EventSink first = [](EventType, const char*) {};
    const platform::EventSink original = platform::setEventSink(first);
    EXPECT_EQ(original, nullptr);
    // Null hands back the lambda installed above, and a second null returns null, so the sink slot
    // is left as it was found.
    EXPECT_EQ(platform::setEventSink(nullptr), first);
    EXPECT_EQ(platform::setEventSink(nullptr), nullptr);
}

TEST(Guard, ReportsACaughtCheckWithBothSites) {
    EventCapture capture;
    // The raised error makes runGuarded return the fallback -1. The expected text puts the raise
    // site first, then the guard's own name and number.
    const int answer = spl::runGuarded("pluginadapter", 77, -1, []() -> int {
        spl::raiseError(spl::kAssertionError, "clip", 262);
    });
    EXPECT_EQ(answer, -1);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::error);
    EXPECT_EQ(events[0].text, "assertion error (at clip, 262)  (pluginadapter, 77)");
}

TEST(Guard, ReportsAnythingElseAsUnknownError) {
    EventCapture capture;
    // A thrown int becomes an unknown error. Only the throwing call adds an event; the call that
    // returns normally gives true and reports nothing.
    EXPECT_FALSE(spl::runGuarded("limiter", 5, [] { throw 42; }));
    EXPECT_TRUE(spl::runGuarded("limiter", 6, [] {}));
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "unknown error (limiter, 5)");
}

TEST(Guard, ReportsNothingAboveLevelFive) {
    EventCapture capture(6);
    EXPECT_FALSE(spl::runGuarded("limiter", 5, [] { throw 42; }));
    EXPECT_TRUE(capture.events().empty());
}

TEST(Trace, StepsAppearOnlyAtLevelOne) {
    for (const int32_t level : {0, 1, 2, 5}) {
        EventCapture capture(level);
        spl::traceStep("A::b()", "unit", 12);
        const auto events = capture.events();
        if (level <= 1) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].type, EventType::information);
            EXPECT_EQ(events[0].text, "A::b() (unit, 12)");
        } else {
            EXPECT_TRUE(events.empty()) << "level " << level;
        }
    }
}

TEST(Trace, CutsAnOverlongTextInsteadOfOverrunning) {
    EventCapture capture;
    const std::string longText(5000, 'x');
    // 5000 characters go in, and exactly kMaxEventText of them come out.
    spl::reportFailure(longText.c_str(), "unit", 1);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, std::string(spl::kMaxEventText, 'x'));
}

} // namespace
