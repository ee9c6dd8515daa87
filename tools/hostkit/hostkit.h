// Host-side kit: loads a VST 2.4 plug-in library and drives its effects
// through the binary interface only, as a host program would. Used by the
// plug-in contract tests, the command-line tools and the benchmarks.
#pragma once

#include "host/aeffect.h"

#include <mutex>
#include <string>
#include <vector>

namespace hostkit {

// PluginLibrary: one loaded plug-in library, a .so opened with dlopen or a .dll
// with LoadLibraryW (the path in UTF-8). Non-copyable; unloaded on destruction,
// so every Effect made from it must be closed first.
class PluginLibrary {
public:
    using EntryPoint = AEffect*(QUENBY_CDECL*)(audioMasterCallback);

    // Loads the library; throws std::runtime_error with the loader's reason.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The exported function of that name, or null.
    EntryPoint entryPoint(const char* name = "VSTPluginMain") const;
    // The entry point a host calls: VSTPluginMain, else the older name main, else null.
    EntryPoint hostEntryPoint() const;
    const std::string& path() const { return libraryPath; }

private:
    std::string libraryPath;
    void* handle = nullptr;
};

// One callback the plug-in made into the host.
struct HostCall {
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

// Host: the host callback. It answers audioMasterVersion with `versionAnswer`
// and every other opcode with 0, and records every call it receives.
// The callback has no user pointer, so one Host is active per process at a
// time: the most recently constructed one (calls arriving with no active
// Host answer 0). Thread-safe recording; any thread may call the callback.
class Host {
public:
    explicit Host(VstIntPtr versionAnswer = kVstVersion);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static audioMasterCallback callback() { return &hostCallback; }

    // Calls the entry point with this host's callback.
    AEffect* instantiate(PluginLibrary::EntryPoint entryPoint) const;

    std::vector<HostCall> calls() const;
    void clearCalls();

private:
    static QUENBY_CDECL VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                               VstIntPtr value, void* ptr, float opt);
    VstIntPtr answer(const HostCall& call);

    VstIntPtr versionAnswer;
    mutable std::mutex callsMutex;
    std::vector<HostCall> received;
    Host* previous;
};

// Effect: one effect instance behind its AEffect record. Owns the instance:
// destruction sends effClose unless close() already did. Non-copyable.
class Effect {
public:
    explicit Effect(AEffect* record)
        : record(record) {}
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    AEffect* aeffect() const { return record; }
    bool valid() const { return record != nullptr; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;
    // Sends a text-answering opcode with a zeroed buffer of exactly
    // `bufferBytes` and returns the text written there (up to its NUL).
    std::string text(VstInt32 opcode, VstInt32 index = 0, size_t bufferBytes = 256) const;

    void setParameter(VstInt32 index, float value) const;
    float getParameter(VstInt32 index) const;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) const;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) const;
    void processAccumulating(float** inputs, float** outputs, VstInt32 frames) const;

    // Sends effClose; the record is invalid afterwards. Returns the answer.
    VstIntPtr close();
    // Gives up the record without closing it (for a record that cannot be
    // trusted to take effClose); returns it.
    AEffect* release() {
        AEffect* released = record;
        record = nullptr;
        return released;
    }

private:
    AEffect* record;
};

// The unique id as its four characters ("Zr4k").
std::string fourCharText(VstInt32 code);

} // namespace hostkit
