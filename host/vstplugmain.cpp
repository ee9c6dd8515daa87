// The plug-in library's exported entry point and load hook. Compiled into
// each plug-in target (not into quenby_host) so that the exported names live
// in the shared object itself.
#include "host/audioeffect.h"
#include "platform/module.h"

#define QUENBY_EXPORT __attribute__((visibility("default")))

extern "C" {

// Builds one new, independent effect and returns its record, or null when
// the host callback is missing, the host answers 0 to audioMasterVersion, or
// the effect cannot be built. Nothing is thrown into the host.
// Thread: the host's user-interface thread, once per instance.
QUENBY_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster);

// The same entry point under the older name `main`. The asm label gives the
// symbol its name without making this function the program's main.
QUENBY_EXPORT AEffect* vstMainAlias(audioMasterCallback audioMaster) __asm__("main");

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

AEffect* vstMainAlias(audioMasterCallback audioMaster) {
    return VSTPluginMain(audioMaster);
}

namespace {

// Load hook: only records the module handle; no other work at load time.
__attribute__((constructor)) void onLibraryLoad() {
    platform::storeModuleHandle(reinterpret_cast<const void*>(&VSTPluginMain));
}

} // namespace
