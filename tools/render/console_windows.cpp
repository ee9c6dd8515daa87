#include "tools/render/console.h"

#include "tools/render/text_windows.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace console {

namespace {

constexpr int kDefaultColumns = 80;

// Older consoles take no escape sequences: a line is cleared by writing
// spaces over it, to one column short of the edge so that it does not wrap.
std::string blanks() {
    return std::string(static_cast<std::size_t>(terminalColumns() - 1), ' ');
}

} // namespace

std::vector<std::string> start(int argc, char** argv) {
    SetConsoleOutputCP(CP_UTF8);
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
