// The loaded plug-in library's own module.
#pragma once

namespace platform {

// Opaque handle of a loaded library: on Linux the load address of the shared
// object, on Windows its module handle. Null until the load hook has run.
using ModuleHandle = void*;

// Load hook: records the module that contains `addressInModule` (any
// function or object of the library) as this library's module. Called by the
// library's load hook, platform/loadhook_<os>.cpp: on Linux once, from a
// load-time constructor; on Windows from DllMain at every attach and detach
// notification, with the module handle itself (the module's base address).
// Recording the same module again changes nothing. Cheap, no allocation, no
// output; a null address or one outside any module is ignored.
void storeModuleHandle(const void* addressInModule) noexcept;

// The module recorded by the load hook, or null. Each plug-in library has its
// own copy of this value; nothing is shared between two loaded plug-ins.
ModuleHandle getModuleHandle() noexcept;

// File path of the recorded module, or "" when unknown.
const char* getModulePath() noexcept;

} // namespace platform
