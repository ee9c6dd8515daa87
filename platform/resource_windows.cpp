#include "platform/resource.h"

#include "platform/module.h"

#include <windows.h>

namespace platform {

ResourceBytes findResource(int id, const char* type) noexcept {
    // Only the library's own module: without the load hook's record the lookup
    // would fall back on the host program's resources.
    const auto module = static_cast<HMODULE>(getModuleHandle());
    if (module == nullptr || type == nullptr || id < 0 || id > 0xFFFF)
        return {};
    const WORD englishUnitedStates = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); // 1033
    HRSRC info = FindResourceExA(module, type, MAKEINTRESOURCEA(id), englishUnitedStates);
    if (info == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (loaded == nullptr)
        return {};
    const void* data = LockResource(loaded);
    if (data == nullptr)
        return {};
    // Resources are mapped with the module and need no release.
    return {static_cast<const unsigned char*>(data), SizeofResource(module, info)};
}

} // namespace platform
