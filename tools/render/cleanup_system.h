// What cleanup.cpp gives the system's handlers (cleanup_linux.cpp,
// cleanup_windows.cpp) and what they give it back. Everything here may be
// called from a signal handler, a console control handler or an exception
// filter: no allocation, no lock.
#pragma once

namespace render::cleanup {

// Removes every temporary file that is registered now.
void removeTemporaryFiles() noexcept;

// Writes "quenby-render: the plug-in PATH crashed with WHAT; no output was
// written" (or "quenby-render: crashed with WHAT; ..." when the crash did not
// come from inside the plug-in) on stderr.
void reportCrash(const char* what) noexcept;

// ---- Provided by the system's source ----

// Removes one file; `path` is UTF-8.
void removeFileNow(const char* path) noexcept;
// Writes text on stderr, unbuffered.
void say(const char* text) noexcept;

} // namespace render::cleanup
