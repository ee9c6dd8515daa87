// Stops and crashes on Linux: signal handlers, which call only
// async-signal-safe functions (unlink, write, _exit).
#include "tools/render/cleanup.h"

#include "tools/render/cleanup_system.h"
#include "tools/render/options.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace render::cleanup {

namespace {

// Turns each crash signal that installHandlers registers into words; SIGABRT is the only
// registered signal left for the default text.
const char* crashName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "a segmentation fault (SIGSEGV)";
    case SIGBUS:
        return "a bus error (SIGBUS)";
    case SIGFPE:
        return "an arithmetic fault (SIGFPE)";
    case SIGILL:
        return "an illegal instruction (SIGILL)";
    default:
        return "an abort (SIGABRT)";
    }
}

// Exits with kExitSignal plus the signal's number; the usage text gives 130 for SIGINT (2).
void onStop(int signal) {
    removeTemporaryFiles();
    ::_exit(kExitSignal + signal);
}

// _exit skips atexit handlers and stream flushing, which are not async-signal-safe.
void onCrash(int signal) {
    removeTemporaryFiles();
    reportCrash(crashName(signal));
    ::_exit(kExitFailed);
}

// The mask stays empty, so no other signal is blocked while a handler runs.
void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void removeFileNow(const char* path) noexcept {
    ::unlink(path);
}

void say(const char* text) noexcept {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

const char* stopStatusHelp() {
    return "128 + N when stopped by\nsignal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP).";
}

void installHandlers() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        handle(signal, onStop, 0);
    // SA_ONSTACK runs crash handlers on the alternate stack, so a stack overflow can still be
    // reported. SA_RESETHAND restores the default action, so a second fault inside the handler
    // ends the process instead of re-entering it.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(signal, onCrash, SA_ONSTACK | SA_RESETHAND);
    // A file past the size limit fails its write (reported with the reason)
    // instead of ending the process.
    handle(SIGXFSZ, SIG_IGN, 0);
    // Built once, on the first call, and kept for the rest of the run: it is the main thread's
    // alternate stack.
    static SignalStack mainStack;
}

SignalStack::SignalStack()
    : memory_(std::malloc(SIGSTKSZ * 4)) {
    // If malloc fails, the thread runs without an alternate stack, and the destructor skips it
    // too.
    if (memory_ == nullptr)
        return;
    stack_t stack{};
    stack.ss_sp = memory_;
    stack.ss_size = SIGSTKSZ * 4;
    ::sigaltstack(&stack, nullptr);
}

SignalStack::~SignalStack() {
    if (memory_ == nullptr)
        return;
    stack_t stack{};
    // Disabled before it is freed, so no signal is ever delivered onto released memory.
    stack.ss_flags = SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
    std::free(memory_);
}

} // namespace render::cleanup
