#include "tools/render/console.h"

#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace console {

namespace {
constexpr int kDefaultColumns = 80;
} // namespace

std::vector<std::string> start(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void restore() noexcept {
}

bool errorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultColumns;
}

void redrawLine(const std::string& line) {
    // Back to the line's start, the new text, then clear what an older, longer
    // text (or a wider terminal) left behind.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

void clearLine() {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

} // namespace console
