// The catch-all guard around every operation that a host can reach.
//
// runGuarded runs `body` and lets nothing escape: a std::runtime_error (every
// failed check of the library, spl/error.h) is reported as an error event with the
// error's message, anything else as "unknown error", each followed by the guard's
// own site (unit, site number). The guarded operation then answers `failure`.
//
// Threads: any; reporting follows framework/trace.h (nothing is allocated to report).
#pragma once

#include "framework/trace.h"

#include <stdexcept>

namespace spl {

inline constexpr const char* kUnknownError = "unknown error";

template <typename Result, typename Body>
Result runGuarded(const char* unit, int site, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::runtime_error& error) {
        reportFailure(error.what(), unit, site);
    } catch (...) {
        reportFailure(kUnknownError, unit, site);
    }
    return failure;
}

// The same for a body without result; answers whether the body completed.
template <typename Body>
bool runGuarded(const char* unit, int site, Body&& body) noexcept {
    return runGuarded(unit, site, false, [&body] {
        body();
        return true;
    });
}

} // namespace spl
