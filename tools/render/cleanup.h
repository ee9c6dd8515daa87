// What a stopped or crashing renderer cleans up: temporary output files are
// removed when the run is stopped and when it crashes, so that no
// OUT.wav.partial-XXXXXX stays behind.
// - Linux: SIGINT, SIGTERM and SIGHUP exit 128 + the signal's number; a crash
//   (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes one line on stderr that
//   names the plug-in when the crash came from inside it, and exits 1.
// - Windows: Ctrl+C and Ctrl+Break exit 130, closing the console 129, logging
//   off or shutting down 143 (a console control handler); a crash (an
//   unhandled exception such as an access violation, or an abort) is told and
//   exits 1 as on Linux.
//
// The handlers call only functions that are safe there (cleanup_system.h).
// Temporary files live in a fixed table whose slots any thread may claim and
// release; the handlers read it without locks. Crashes are told apart by a
// per-thread mark that PluginCall sets around every call into the plug-in.
#pragma once

#include <string>

namespace render::cleanup {

// Installs the handlers and a reserve of stack for the calling thread (so that
// a stack overflow is still reported). Call once, from main().
void installHandlers();

// The exit status of a stopped run, for the usage text ("128 + N when stopped
// by signal N (...)."), broken into lines that fit the text.
const char* stopStatusHelp();

// Names the plug-in for the crash message (the path it was loaded from).
// Call before any render starts; the workers only read it.
void setPluginName(const std::string& name);

// A temporary file the handlers remove; releases its slot when destroyed. The
// owner removes or renames the file first, then destroys the registration.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

private:
    int slot_;
};

// Marks the calling thread as inside the plug-in for its lifetime.
class PluginCall {
public:
    PluginCall();
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
};

// A reserve of stack for a worker thread's crash report, for as long as it
// lives (Linux: an alternate signal stack; Windows: the thread's stack guarantee).
class SignalStack {
public:
    SignalStack();
    ~SignalStack();
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

private:
    void* memory_;
};

} // namespace render::cleanup
