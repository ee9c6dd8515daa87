/*
 * Keeps the temporary output paths, the plug-in's name and a per-thread "inside the plug-in" count
 * in static storage, so the system's handlers can read them without locks or allocation.
 * TemporaryFile claims a free slot by moving it from kFree to kFilling, copies the path in, then
 * marks it kHeld; its destructor frees the slot again. removeTemporaryFiles unlinks only kHeld
 * paths. reportCrash chooses its wording from the thread's count and from whether a name is set;
 * setPluginName has to finish before any render starts.
 */
#include "tools/render/cleanup.h"

#include "tools/render/cleanup_system.h"
#include "tools/render/options.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace render::cleanup {

namespace {

// Two outputs (audio and plot) and the JSON file per parallel render.
constexpr int kSlots = 2 * Options::kMaxJobs + 2;
// Bytes of a path in UTF-8, with its terminating zero.
constexpr std::size_t kPathBytes = 4096;

// kFilling marks a slot whose path is still being copied; removeTemporaryFiles skips it, so a
// half-written path is never unlinked.
enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathBytes];
};

Slot slots[kSlots];
char pluginName[kPathBytes];
std::atomic<bool> pluginNamed{false};
// A counter rather than a flag, so nested PluginCall objects on one thread keep the mark until the
// outermost one ends.
thread_local volatile sig_atomic_t insidePlugin = 0;

} // namespace

void removeTemporaryFiles() noexcept {
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kHeld)
            removeFileNow(slot.path);
}

void reportCrash(const char* what) noexcept {
    if (insidePlugin != 0 && pluginNamed.load(std::memory_order_acquire)) {
        say("quenby-render: the plug-in ");
        say(pluginName);
        say(" crashed with ");
    } else {
        say("quenby-render: crashed with ");
    }
    say(what);
    say("; no output was written\n");
}

void setPluginName(const std::string& name) {
    // Cleared before the copy, so a crash during the copy prints the generic message. strncpy
    // never writes the last byte of the zero-initialised array, so the name always ends in a zero.
    pluginNamed.store(false, std::memory_order_release);
    std::strncpy(pluginName, name.c_str(), sizeof pluginName - 1);
    pluginNamed.store(true, std::memory_order_release);
}

TemporaryFile::TemporaryFile(const std::string& path)
    : slot_(-1) {
    // A path needs size() + 1 bytes with its zero: 4095 bytes fit, 4096 are refused.
    if (path.size() >= kPathBytes)
        throw std::runtime_error("cannot write " + path + ": the path is too long");
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        // Only one thread can win the exchange from kFree, so two writers never share a slot.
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

} // namespace render::cleanup
