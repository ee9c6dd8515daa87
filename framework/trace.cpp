/*
 * traceStep and reportFailure each check their own threshold against the shared level, and only
 * then call writeEvent. writeEvent appends the site to the text on the stack and hands the result
 * to the platform event log.
 */
#include "framework/trace.h"

#include <cstdio>

namespace spl {

std::atomic<int32_t> traceLevel{kInitialTraceLevel};

void writeEvent(platform::EventType type, const char* text, const char* unit, int site) noexcept {
    char event[kMaxEventText + 1];
    // snprintf always terminates the buffer and cuts a longer result at kMaxEventText characters.
    std::snprintf(event, sizeof event, "%s (%s, %d)", text, unit, site);
    platform::reportEvent(type, event);
}

void traceStep(const char* text, const char* unit, int site) noexcept {
    if (traceEnabled(kTraceStepThreshold))
        writeEvent(platform::EventType::information, text, unit, site);
}

void reportFailure(const char* text, const char* unit, int site) noexcept {
    if (traceEnabled(kTraceErrorThreshold))
        writeEvent(platform::EventType::error, text, unit, site);
}

} // namespace spl
