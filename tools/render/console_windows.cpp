#include "tools/render/console.h"

#include "tools/render/text_windows.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

constexpr int kDefaultColumns = 80;

// The console's output code page before start() (0: unchanged). The code page
// belongs to the console, which outlives the program.
UINT previousCodePage = 0;

void restoreAtExit() {
    console::restore();
}

// Older consoles take no escape sequences: a line is cleared by writing
// spaces over it, to one column short of the edge so that it does not wrap.
std::string blanks() {
    return std::string(static_cast<std::size_t>(terminalColumns() - 1), ' ');
}

} // namespace

std::vector<std::string> start(int argc, char** argv) {
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        previousCodePage = codePage;
        std::atexit(&restoreAtExit);
    }
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(render::utf8Text(wide[i]));
    LocalFree(wide);
    return arguments;
}

void restore() noexcept {
    if (previousCodePage != 0)
        SetConsoleOutputCP(previousCodePage);
}

bool errorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 1)
            return columns;
    }
    return kDefaultColumns;
}

void redrawLine(const std::string& line) {
    std::string text = "\r" + line;
    const std::string spaces = blanks();
    if (line.size() < spaces.size())
        text += spaces.substr(line.size());
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void clearLine() {
    std::fputs(("\r" + blanks() + "\r").c_str(), stderr);
    std::fflush(stderr);
}

} // namespace console
