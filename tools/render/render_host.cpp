/*
 * Answers the plug-in's host callback during an offline render. instantiate publishes the host in
 * a thread-local variable while the entry point runs, then stores it in the record's user field.
 * callback finds the host through either route and passes the opcode to answer, which returns
 * fixed facts or records audioMasterIOChanged for takeIoChanged.
 */
#include "tools/render/render_host.h"

#include <cstring>

namespace render {

namespace {

// Set only while an entry point runs on this thread.
thread_local RenderHost* instantiating = nullptr;

// kVstProcessLevelOffline: the host renders faster or slower than real time.
constexpr VstIntPtr kOfflineProcessLevel = 4;

// Copies at most capacity - 1 characters and always terminates the text; a null destination is
// ignored.
void copyText(void* destination, const char* text, std::size_t capacity) {
    if (destination != nullptr) {
        std::strncpy(static_cast<char*>(destination), text, capacity - 1);
        static_cast<char*>(destination)[capacity - 1] = '\0';
    }
}

} // namespace

RenderHost::RenderHost(double sampleRate, uint32_t blockFrames)
    : sampleRate_(sampleRate)
    , blockFrames_(blockFrames) {
}

AEffect* RenderHost::instantiate(EntryPoint entry) {
    instantiating = this;
    AEffect* record = entry != nullptr ? entry(&RenderHost::callback) : nullptr;
    // Cleared right away, so later calls on this thread cannot reach this host without the user
    // field.
    instantiating = nullptr;
    if (record != nullptr)
        record->user = this;
    return record;
}

QUENBY_REALIGN_STACK QUENBY_CDECL VstIntPtr RenderHost::callback(AEffect* effect, VstInt32 opcode,
                                                                 VstInt32, VstIntPtr, void* ptr,
                                                                 float) {
    RenderHost* host = effect != nullptr && effect->user != nullptr
                           ? static_cast<RenderHost*>(effect->user)
                           : instantiating;
    // With no host to ask, only the version query gets an answer.
    if (host == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, ptr);
}

VstIntPtr RenderHost::answer(VstInt32 opcode, void* ptr) {
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        // Truncates the rate: 44100.0 gives 44100.
        return static_cast<VstIntPtr>(sampleRate_);
    case audioMasterGetBlockSize:
        return static_cast<VstIntPtr>(blockFrames_);
    case audioMasterGetCurrentProcessLevel:
        return kOfflineProcessLevel;
    case audioMasterIOChanged:
        ioChanged_.store(true);
        return 1;
    case audioMasterGetVendorString:
        copyText(ptr, "Quenby", 64);
        return 1;
    case audioMasterGetProductString:
        copyText(ptr, "quenby-render", 64);
        return 1;
    default:
        return 0;
    }
}

} // namespace render
