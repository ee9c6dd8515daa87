// The plug-in library's load hook on Windows: DllMain, which the loader calls on
// every process and thread attach and detach. Linked as an object into every
// plug-in target, so that it replaces the runtime's empty default.
#include "platform/module.h"

#include <windows.h>

#if defined(__i386__)
// The loader may call with a stack aligned to 4 bytes only.
#define QUENBY_LOADER_ENTRY __attribute__((force_align_arg_pointer))
#else
#define QUENBY_LOADER_ENTRY
#endif

// Records the module handle on every notification and reports success; no other
// work under the loader lock. The handle is the module's base address, an
// address inside the module.
extern "C" QUENBY_LOADER_ENTRY BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/,
                                                   LPVOID /*reserved*/) {
    platform::storeModuleHandle(reinterpret_cast<const void*>(instance));
    return TRUE;
}
