// A millisecond clock the test sets, for code that reads the platform clock or
// sleeps: sleeping advances it and is recorded. Installed for the life of the
// object, which puts back the clock it replaced.
#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <vector>

class FakeClock {
public:
    explicit FakeClock(uint32_t start) {
        now() = start;
        sleeps().clear();
        previous_ = platform::setClockHooks({[]() noexcept { return now(); },
                                             [](uint32_t ms) noexcept {
                                                 sleeps().push_back(ms);
                                                 now() += ms;
                                             }});
    }
    ~FakeClock() { platform::setClockHooks(previous_); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    static uint32_t& now() {
        static uint32_t value = 0;
        return value;
    }
    static std::vector<uint32_t>& sleeps() {
        static std::vector<uint32_t> value;
        return value;
    }

private:
    platform::ClockHooks previous_;
};
