#include "platform/module.h"

#include <dlfcn.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<ModuleHandle> moduleHandle{nullptr};
// dladdr's path points into the dynamic loader's own record of the module,
// which lives as long as the module stays loaded.
std::atomic<const char*> modulePath{nullptr};

} // namespace

void storeModuleHandle(const void* addressInModule) noexcept {
    Dl_info info{};
    if (addressInModule != nullptr && dladdr(addressInModule, &info) != 0) {
        moduleHandle.store(info.dli_fbase, std::memory_order_relaxed);
        modulePath.store(info.dli_fname, std::memory_order_relaxed);
    }
}

ModuleHandle getModuleHandle() noexcept {
    return moduleHandle.load(std::memory_order_relaxed);
}

const char* getModulePath() noexcept {
    const char* path = modulePath.load(std::memory_order_relaxed);
    return path != nullptr ? path : "";
}

} // namespace platform
