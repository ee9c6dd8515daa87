#include "tools/render/progress.h"

#include <cstdio>

#include <unistd.h>

namespace render {

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(bool wanted, double audioSeconds)
    : shown_(wanted && audioSeconds >= kMinSeconds && ::isatty(STDERR_FILENO) == 1) {
}

void ProgressBar::update(double fraction) {
    if (!shown_)
        return;
    const int percent = static_cast<int>(fraction * 100.0 + 0.5);
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    char bar[kBarWidth + 1];
    const int filled = percent * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r  rendering [%s] %3d%%", bar, percent);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (shown_ && lastPercent_ >= 0)
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 24, "");
    lastPercent_ = -1;
}

} // namespace render
