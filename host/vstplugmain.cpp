// The plug-in library's exported entry point. Compiled into each plug-in target
// (not into quenby_host) so that the exported names live in the library itself.
// The load hook that records the library's module is the platform's
// (platform/loadhook_*.cpp), linked into each plug-in beside this file.
#include "host/audioeffect.h"

#if defined(_WIN32)
// A DLL exports what its module-definition file lists (cmake/QuenbyPlugin.cmake),
// which also gives the entry point its older name `main`.
#define QUENBY_EXPORT
#else
#define QUENBY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Builds one new, independent effect and returns its record, or null when
// the host callback is missing, the host answers 0 to audioMasterVersion, or
// the effect cannot be built. Nothing is thrown into the host.
// Thread: the host's user-interface thread, once per instance.
QUENBY_EXPORT QUENBY_HOST_ENTRY AEffect* VSTPluginMain(audioMasterCallback audioMaster);

#if !defined(_WIN32)
// The same entry point under the older name `main`. The asm label gives the
// symbol its name without making this function the program's main.
QUENBY_EXPORT QUENBY_HOST_ENTRY AEffect*
vstMainAlias(audioMasterCallback audioMaster) __asm__("main");
#endif

} // extern "C"

AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    if (audioMaster == nullptr) {
        return nullptr;
    }
    try {
        if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
            return nullptr;
        }
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (...) {
        // Construction failed (for instance out of memory): no effect exists.
        return nullptr;
    }
}

#if !defined(_WIN32)
AEffect* vstMainAlias(audioMasterCallback audioMaster) {
    return VSTPluginMain(audioMaster);
}
#endif
