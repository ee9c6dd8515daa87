/*
 * Hands each event to the sink installed with setEventSink, or to writeSystemEvent while none is
 * set.
 */
#include "platform/eventlog.h"

#include "platform/eventlog_system.h"

#include <atomic>

namespace platform {

namespace {

// nullptr stands for the operating system's sink.
std::atomic<EventSink> currentSink{nullptr};

} // namespace

void reportEvent(EventType type, const char* text) noexcept {
    // A null text is dropped before any sink sees it.
    if (text == nullptr)
        return;
    const EventSink sink = currentSink.load(std::memory_order_acquire);
    if (sink != nullptr)
        sink(type, text);
    else
        writeSystemEvent(type, text);
}

EventSink setEventSink(EventSink sink) noexcept {
    // The old sink is returned so that a test can put it back.
    return currentSink.exchange(sink, std::memory_order_acq_rel);
}

} // namespace platform
