/*
 * Loads a plug-in library with dlopen or LoadLibraryW, finds its entry point, and lets a host
 * program drive the effects it makes. The VST callback carries no host pointer, so Host instances
 * form a chain through a process-wide pointer guarded by a mutex. Each new Host becomes the one
 * the static callback answers for, and its destructor restores the one before it. Effect wraps an
 * AEffect record, forwards each call to the record's function pointers and closes it once.
 */
#include "tools/hostkit/hostkit.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>
#include <stdexcept>

namespace hostkit {

#if defined(_WIN32)

namespace {

std::wstring widePath(const std::string& path) {
    // A first call with no buffer measures the converted length; the second fills a string of that
    // size. An empty path gives length 0 and an empty string.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
    return wide;
}

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    // System messages end in a line break, which is trimmed so the text fits on one error line;
    // with no message the numeric code is shown instead.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

// The library's full path with Windows' separators: LoadLibraryW takes a path
// with forward slashes only in some versions, and searches the system's folders
// before the current one for a bare file name.
std::wstring fullPath(const std::string& path) {
    std::wstring wide = widePath(path);
    for (wchar_t& c : wide)
        c = c == L'/' ? L'\\' : c;
    // With no buffer, GetFullPathNameW answers the size needed including the terminating NUL. 0
    // means it failed, and then the converted path is used as it is.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // On success the second call answers the characters written without the NUL. So a count not
    // below the buffer size means the path did not fit, and the fallback is used.
    if (written == 0 || written >= length)
        return wide;
    full.resize(written);
    return full;
}

} // namespace

PluginLibrary::PluginLibrary(const std::string& path)
    : libraryPath(path) {
    handle = LoadLibraryW(fullPath(path).c_str());
    if (handle == nullptr)
        throw std::runtime_error("cannot load " + path + ": " + lastErrorText());
}

PluginLibrary::~PluginLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle));
}

PluginLibrary::EntryPoint PluginLibrary::entryPoint(const char* name) const {
    return reinterpret_cast<EntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)));
}

#else

PluginLibrary::PluginLibrary(const std::string& path)
    : libraryPath(path) {
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here with
    // dlerror's reason. RTLD_LOCAL keeps its symbols from resolving libraries loaded later.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (reason ? reason : "unknown"));
    }
}

PluginLibrary::~PluginLibrary() {
    dlclose(handle);
}

PluginLibrary::EntryPoint PluginLibrary::entryPoint(const char* name) const {
    return reinterpret_cast<EntryPoint>(dlsym(handle, name));
}

#endif

PluginLibrary::EntryPoint PluginLibrary::hostEntryPoint() const {
    if (EntryPoint entry = entryPoint("VSTPluginMain"))
        return entry;
    return entryPoint("main");
}

namespace {
Host* activeHost = nullptr;
std::mutex activeHostMutex;
} // namespace

Host::Host(VstIntPtr versionAnswer)
    : versionAnswer(versionAnswer) {
    std::lock_guard<std::mutex> lock(activeHostMutex);
    // Remembers the Host that was active before, which becomes active again when this one is
    // destroyed.
    previous = activeHost;
    activeHost = this;
}

Host::~Host() {
    std::lock_guard<std::mutex> lock(activeHostMutex);
    // Only the active Host restores its predecessor; a Host destroyed out of order leaves the
    // active pointer as it is.
    if (activeHost == this) {
        activeHost = previous;
    }
}

AEffect* Host::instantiate(PluginLibrary::EntryPoint entryPoint) const {
    return entryPoint != nullptr ? entryPoint(&hostCallback) : nullptr;
}

QUENBY_CDECL VstIntPtr Host::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt) {
    Host* host = nullptr;
    {
        std::lock_guard<std::mutex> lock(activeHostMutex);
        // The active Host is read under the lock but answered outside it, so answer() holds only
        // callsMutex.
        host = activeHost;
    }
    return host != nullptr ? host->answer(HostCall{effect, opcode, index, value, ptr, opt}) : 0;
}

VstIntPtr Host::answer(const HostCall& call) {
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        received.push_back(call);
    }
    // Every call is recorded before the answer is chosen; only audioMasterVersion gets a non-zero
    // answer.
    return call.opcode == audioMasterVersion ? versionAnswer : 0;
}

std::vector<HostCall> Host::calls() const {
    std::lock_guard<std::mutex> lock(callsMutex);
    return received;
}

void Host::clearCalls() {
    std::lock_guard<std::mutex> lock(callsMutex);
    received.clear();
}

Effect::~Effect() {
    close();
}

VstIntPtr Effect::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                           float opt) const {
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

std::string Effect::text(VstInt32 opcode, VstInt32 index, size_t bufferBytes) const {
    // Exactly bufferBytes, so that a sanitizer build catches any overrun.
    std::vector<char> buffer(bufferBytes, '\0');
    dispatch(opcode, index, 0, buffer.data());
    // strnlen stops at bufferBytes, so text the plug-in leaves without a NUL is cut at the
    // buffer's end rather than read past it.
    return std::string(buffer.data(), strnlen(buffer.data(), bufferBytes));
}

void Effect::setParameter(VstInt32 index, float value) const {
    record->setParameter(record, index, value);
}

float Effect::getParameter(VstInt32 index) const {
    return record->getParameter(record, index);
}

void Effect::processReplacing(float** inputs, float** outputs, VstInt32 frames) const {
    record->processReplacing(record, inputs, outputs, frames);
}

void Effect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) const {
    record->processDoubleReplacing(record, inputs, outputs, frames);
}

void Effect::processAccumulating(float** inputs, float** outputs, VstInt32 frames) const {
    record->process(record, inputs, outputs, frames);
}

VstIntPtr Effect::close() {
    if (record == nullptr) {
        return 0;
    }
    AEffect* closing = record;
    // The record is cleared before effClose is sent, so the destructor or a second close() sends
    // nothing more and answers 0.
    record = nullptr;
    return closing->dispatcher(closing, effClose, 0, 0, nullptr, 0.0f);
}

std::string fourCharText(VstInt32 code) {
    const auto bits = static_cast<uint32_t>(code);
    std::string text;
    // Most significant byte first: 0x41424344 gives "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    return text;
}

} // namespace hostkit
