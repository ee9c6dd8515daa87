// The plug-in library's load hook on Linux: a constructor that the dynamic loader
// runs when it maps the library. Linked as an object into every plug-in target
// (never through an archive, which would leave an unreferenced constructor out).
#include "platform/module.h"

namespace {

// Any address inside the library identifies it; this function's own will do.
__attribute__((constructor)) void onLibraryLoad() {
    // Only records the module; no other work at load time.
    platform::storeModuleHandle(reinterpret_cast<const void*>(&onLibraryLoad));
}

} // namespace
