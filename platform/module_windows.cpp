#include "platform/module.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<ModuleHandle> moduleHandle{nullptr};
// UTF-8 path of the recorded module, written once per module recorded: thread
// notifications record the same module again and leave it alone.
char modulePath[3 * MAX_PATH + 1] = "";
std::atomic<bool> modulePathKnown{false};

void recordPath(HMODULE module) noexcept {
    wchar_t wide[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, wide, MAX_PATH);
    modulePathKnown.store(false, std::memory_order_release);
    if (length == 0 || length >= MAX_PATH)
        return; // failed or cut short: the path stays unknown
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), modulePath,
                                          sizeof modulePath - 1, nullptr, nullptr);
    if (bytes <= 0)
        return;
    modulePath[bytes] = '\0';
    modulePathKnown.store(true, std::memory_order_release);
}

} // namespace

void storeModuleHandle(const void* addressInModule) noexcept {
    HMODULE module = nullptr;
    if (addressInModule == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(addressInModule), &module))
        return;
    if (moduleHandle.exchange(module, std::memory_order_acq_rel) != module)
        recordPath(module);
}

ModuleHandle getModuleHandle() noexcept {
    return moduleHandle.load(std::memory_order_relaxed);
}

const char* getModulePath() noexcept {
    return modulePathKnown.load(std::memory_order_acquire) ? modulePath : "";
}

} // namespace platform
