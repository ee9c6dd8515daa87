// What a stopped or crashing renderer cleans up: temporary output files are
// removed on SIGINT, SIGTERM and SIGHUP (exit 128 + the signal's number) and
// on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: one line on stderr that
// names the plug-in when the crash came from inside it, exit 1).
//
// The handlers call only async-signal-safe functions (unlink, write, _exit).
// Temporary files live in a fixed table whose slots any thread may claim and
// release; the handlers read it without locks. Crashes are told apart by a
// per-thread mark that PluginCall sets around every call into the plug-in.
#pragma once

#include <string>

namespace render::cleanup {

// Installs the handlers and an alternate signal stack for the calling thread
// (so that a stack overflow is still reported). Call once, from main().
void installHandlers();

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

// An alternate signal stack for a worker thread, for as long as it lives.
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
