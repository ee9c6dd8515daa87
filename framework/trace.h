// Diagnostics trace: the process-wide trace level and the events it lets through.
//
// Every event text ends with its site, " (" + unit + ", " + number + ")": the unit
// that emits it and a fixed number from that unit's table of sites (for the
// framework, framework/pluginadapter_sites.h). A caught library error therefore
// reads "assertion error (at clip, 262)  (pluginadapter, 243)": where the check
// failed, two blanks, where it was caught.
//
// traceLevel is shared by every effect instance in the process and starts at 5.
// An event kind is written when the level is at or below its threshold, compared
// at the moment of the event:
//     steps (construction, destruction, setup)   level <= 1   information
//     parameter calls (setParameter/getParameter) level <= 2   information
//     caught failures                             level <= 5   error
// A disabled event costs one comparison and builds nothing.
//
// Threads: any thread may emit; traceLevel is atomic and read relaxed (a reader
// sees the old or the new value). Texts are built on the stack, never on the heap:
// an event text is cut at kMaxEventText characters.
#pragma once

#include "platform/eventlog.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace spl {

inline constexpr int32_t kInitialTraceLevel = 5;
inline constexpr int32_t kTraceStepThreshold = 1;
inline constexpr int32_t kTraceParameterThreshold = 2;
inline constexpr int32_t kTraceErrorThreshold = 5;

inline constexpr std::size_t kMaxEventText = 1023;

extern std::atomic<int32_t> traceLevel;

inline bool traceEnabled(int32_t threshold) noexcept {
    return traceLevel.load(std::memory_order_relaxed) <= threshold;
}

// Writes `text` followed by its site as one event, whatever the level.
void writeEvent(platform::EventType type, const char* text, const char* unit, int site) noexcept;

// Information event for a construction, destruction or setup step (level <= 1).
void traceStep(const char* text, const char* unit, int site) noexcept;

// Error event for a caught failure (level <= 5); `text` is the error's message.
void reportFailure(const char* text, const char* unit, int site) noexcept;

} // namespace spl
