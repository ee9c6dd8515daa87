// Failure reporting of the sample library.
//
// A failed check throws std::runtime_error whose message is
//     what + " (at " + unit + ", " + check number + ") "
// (the trailing blank is part of the message). `what` is "assertion error" for
// plain condition checks and a short word for a few named conditions; `unit` is
// the library unit that made the check ("clip", "stream", ...). The library never
// catches these errors; the effect framework does, at the host boundary.
#pragma once

namespace spl {

inline constexpr const char* kAssertionError = "assertion error";

// Throws the library's runtime error for a failed check. Never returns.
[[noreturn]] void raiseError(const char* what, const char* unit, int check);

} // namespace spl
