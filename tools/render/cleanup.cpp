#include "tools/render/cleanup.h"

#include "tools/render/options.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <limits.h>
#include <unistd.h>

namespace render::cleanup {

namespace {

// Two outputs (audio and plot) and the JSON file per parallel render.
constexpr int kSlots = 2 * Options::kMaxJobs + 2;

enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot slots[kSlots];
char pluginName[PATH_MAX];
std::atomic<bool> pluginNamed{false};
thread_local volatile sig_atomic_t insidePlugin = 0;

void say(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void removeTemporaryFiles() {
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kHeld)
            ::unlink(slot.path);
}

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

void onStop(int signal) {
    removeTemporaryFiles();
    ::_exit(kExitSignal + signal);
}

void onCrash(int signal) {
    removeTemporaryFiles();
    if (insidePlugin != 0 && pluginNamed.load(std::memory_order_acquire)) {
        say("quenby-render: the plug-in ");
        say(pluginName);
        say(" crashed with ");
    } else {
        say("quenby-render: crashed with ");
    }
    say(crashName(signal));
    say("; no output was written\n");
    ::_exit(kExitFailed);
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void installHandlers() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        handle(signal, onStop, 0);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(signal, onCrash, SA_ONSTACK | SA_RESETHAND);
    // A file past the size limit fails its write (reported with the reason)
    // instead of ending the process.
    handle(SIGXFSZ, SIG_IGN, 0);
    static SignalStack mainStack;
}

void setPluginName(const std::string& name) {
    pluginNamed.store(false, std::memory_order_release);
    std::strncpy(pluginName, name.c_str(), sizeof pluginName - 1);
    pluginNamed.store(true, std::memory_order_release);
}

TemporaryFile::TemporaryFile(const std::string& path)
    : slot_(-1) {
    if (path.size() >= PATH_MAX)
        throw std::runtime_error("cannot write " + path + ": the path is too long");
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(kHeld, std::memory_order_release);
            slot_ = i;
            return;
        }
    }
    throw std::runtime_error("cannot write " + path + ": too many outputs at once");
}

TemporaryFile::~TemporaryFile() {
    slots[slot_].state.store(kFree, std::memory_order_release);
}

PluginCall::PluginCall() {
    insidePlugin = insidePlugin + 1;
}

PluginCall::~PluginCall() {
    insidePlugin = insidePlugin - 1;
}

SignalStack::SignalStack()
    : memory_(std::malloc(SIGSTKSZ * 4)) {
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
    stack.ss_flags = SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
    std::free(memory_);
}

} // namespace render::cleanup
