// Test fixture helper: records the events written through platform::reportEvent
// while it lives, and sets the process-wide trace level for the test.
#pragma once

#include "framework/trace.h"
#include "platform/eventlog.h"

#include <mutex>
#include <string>
#include <vector>

struct CapturedEvent {
    platform::EventType type;
    std::string text;
};

// The store and its mutex are function-local statics because the sink is the plain function
// record, which has no object to reach, so all captures share one store.
class EventCapture {
public:
    explicit EventCapture(int32_t level = spl::kInitialTraceLevel)
        : savedLevel_(spl::traceLevel.load())
        , previous_(platform::setEventSink(&record)) {
        spl::traceLevel.store(level);
        // Empties any events that an earlier capture left in the shared store.
        clear();
    }
    ~EventCapture() {
        // Puts back the sink that was active at construction, so a capture nested inside another
        // hands events back to the outer one.
        platform::setEventSink(previous_);
        spl::traceLevel.store(savedLevel_);
    }
    EventCapture(const EventCapture&) = delete;
    EventCapture& operator=(const EventCapture&) = delete;

    // Returns a copy taken under the lock.
    std::vector<CapturedEvent> events() const {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        store().clear();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<CapturedEvent>& store() {
        static std::vector<CapturedEvent> s;
        return s;
    }
    static void record(platform::EventType type, const char* text) {
        std::lock_guard<std::mutex> lock(mutex());
        store().push_back({type, text});
    }

    int32_t savedLevel_;
    platform::EventSink previous_;
};
