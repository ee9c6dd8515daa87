// Stops and crashes on Windows: a console control handler (Ctrl+C, Ctrl+Break,
// the console closing, log-off, shut-down), an unhandled-exception filter and
// the C library's abort signal. Each removes the temporary files and ends the
// process with TerminateProcess, which runs no library's clean-up code: a worker
// may be stopped anywhere, holding any lock. Output files are opened shared for
// deleting, so they can be removed while a worker still writes them (they go
// when the process ends).
#include "tools/render/cleanup.h"

#include "tools/render/cleanup_system.h"
#include "tools/render/console.h"
#include "tools/render/options.h"

#include <windows.h>

#include <csignal>
#include <cstring>

namespace render::cleanup {

namespace {

// The exit status of a stopped run, as the Linux renderer's for the nearest
// signal: an interrupt (SIGINT), a terminal gone (SIGHUP), a request to end (SIGTERM).
constexpr int kInterrupted = kExitSignal + 2;
constexpr int kHungUp = kExitSignal + 1;
constexpr int kTerminated = kExitSignal + 15;

// Stack kept for the exception filter after a stack overflow.
constexpr ULONG kStackReserveBytes = 64 * 1024;

[[noreturn]] void endProcess(int status) {
    console::restore();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;)
        Sleep(INFINITE);
}

BOOL WINAPI onConsoleControl(DWORD event) {
    removeTemporaryFiles();
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        endProcess(kInterrupted);
    case CTRL_CLOSE_EVENT:
        endProcess(kHungUp);
    default:
        endProcess(kTerminated);
    }
}

const char* crashName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
        return "an access violation";
    case EXCEPTION_STACK_OVERFLOW:
        return "a stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return "an arithmetic fault";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return "an illegal instruction";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "a misaligned access";
    default:
        return "an unhandled exception";
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    removeTemporaryFiles();
    reportCrash(crashName(exception->ExceptionRecord->ExceptionCode));
    endProcess(kExitFailed);
}

void onAbort(int) {
    removeTemporaryFiles();
    reportCrash("an abort");
    endProcess(kExitFailed);
}

} // namespace

void removeFileNow(const char* path) noexcept {
    wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 4096) > 0)
        DeleteFileW(wide);
}

void say(const char* text) noexcept {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
              nullptr);
}

const char* stopStatusHelp() {
    return "130 when stopped with\nCtrl+C or Ctrl+Break, 129 when its console is closed, 143 at "
           "log-off or\n"
           "shut-down.";
}

void installHandlers() {
    SetConsoleCtrlHandler(&onConsoleControl, TRUE);
    SetUnhandledExceptionFilter(&onUnhandledException);
    // abort() raises SIGABRT before it ends the process.
    std::signal(SIGABRT, &onAbort);
    static SignalStack mainStack;
}

SignalStack::SignalStack()
    : memory_(nullptr) {
    ULONG bytes = kStackReserveBytes;
    SetThreadStackGuarantee(&bytes);
}

SignalStack::~SignalStack() = default;

} // namespace render::cleanup
