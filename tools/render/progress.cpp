/*
 * Formats and draws a one-line render progress display on stderr. progressLine builds text that
 * fits the terminal's width. ProgressBar decides once at construction whether to show it, redraws
 * only when the text changes, and clears it in finish().
 */
#include "tools/render/progress.h"

#include "tools/render/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace render {

namespace {

std::string timeLeft(double seconds) {
    char text[32];
    // Negative estimates count as zero. 75 s reads "1:15 left" and 3725 s reads "1:02:05 left".
    const long whole = std::lround(std::max(0.0, seconds));
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld left", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld left", whole / 60, whole % 60);
    return text;
}

} // namespace

std::string progressLine(int width, double fraction, double elapsedSeconds) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100.0));
    std::string tail = std::string(" ") + percent;
    // The estimate waits until over 1% is done and half a second has passed. It extrapolates the
    // elapsed time: 30 s at 25% gives 30·0.75/0.25 = 90 s.
    if (fraction > 0.01 && elapsedSeconds > 0.5)
        tail += "  " + timeLeft(elapsedSeconds * (1.0 - fraction) / fraction);
    const std::string head = "rendering ";
    // The space left for the bar's cells after the head, the tail, the two brackets and the column
    // kept free for the cursor.
    const int room = width - 1 - static_cast<int>(head.size() + tail.size()) - 2;
    // tail starts with " " and the four-character percentage, so substr(5) keeps only the time
    // left.
    if (room < 5) // too narrow for a bar: the figures alone, cut to fit
        return (percent + tail.substr(5))
            .substr(0, static_cast<std::size_t>(std::max(0, width - 1)));
    // At 80 columns with the tail " 25%  1:30 left", room is 80 − 1 − 26 − 2 = 51. The bar is
    // capped at 50 cells, 12 of them filled.
    const int bar = std::min(room, 50);
    const int filled = static_cast<int>(fraction * bar);
    return head + "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(bar - filled), '.') + "]" + tail;
}

ProgressBar::ProgressBar(bool wanted, double audioSeconds)
    : shown_(wanted && audioSeconds >= kMinSeconds && console::errorIsTerminal()) {
}

void ProgressBar::update(double fraction, double elapsedSeconds) {
    if (!shown_)
        return;
    const std::string line = progressLine(console::terminalColumns(), fraction, elapsedSeconds);
    // Calls that would give the same text leave the terminal untouched.
    if (line == last_)
        return;
    last_ = line;
    console::redrawLine(line);
}

void ProgressBar::finish() {
    if (shown_ && !last_.empty())
        console::clearLine();
    // Emptied so that the next update() draws again even if its text equals the last line shown.
    last_.clear();
}

} // namespace render
