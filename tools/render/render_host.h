// The renderer's side of the plug-in callback: answers what an offline host
// knows (version, sample rate, block size, offline process level) and notes
// audioMasterIOChanged, after which the renderer rereads the latency.
//
// The callback finds its RenderHost through the record's `user` field (which
// belongs to the host); calls made while the entry point runs, before the
// record exists, reach the host that is instantiating on that thread. So any
// number of RenderHosts can work at once, one per thread.
#pragma once

#include "host/aeffect.h"

#include <atomic>
#include <cstdint>

namespace render {

class RenderHost {
public:
    using EntryPoint = AEffect*(QUENBY_CDECL*)(audioMasterCallback);

    RenderHost(double sampleRate, uint32_t blockFrames);
    RenderHost(const RenderHost&) = delete;
    RenderHost& operator=(const RenderHost&) = delete;

    // Calls the entry point; the record it returns is tied to this host.
    AEffect* instantiate(EntryPoint entry);
    // True once if the plug-in said audioMasterIOChanged since the last call.
    bool takeIoChanged() { return ioChanged_.exchange(false); }

private:
    // Plug-ins built with other compilers may call it with a stack aligned to
    // 4 bytes only (32-bit Windows): it realigns the stack.
    static QUENBY_REALIGN_STACK QUENBY_CDECL VstIntPtr callback(AEffect* effect, VstInt32 opcode,
                                                                VstInt32 index, VstIntPtr value,
                                                                void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, void* ptr);

    double sampleRate_;
    uint32_t blockFrames_;
    std::atomic<bool> ioChanged_{false};
};

} // namespace render
