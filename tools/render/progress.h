// A one-line progress bar on stderr, drawn only when stderr is a terminal and
// the job is long enough to be worth watching. The line fits the terminal's
// width, is redrawn in place and shows the time left; finish() clears it.
#pragma once

#include <string>

namespace render {

// The bar's text for a terminal `width` columns wide (never longer than
// width - 1, so that the cursor stays on the line): done fraction, percentage
// and, once some work is done, an estimate of the time left.
std::string progressLine(int width, double fraction, double elapsedSeconds);

class ProgressBar {
public:
    // Shown when `wanted`, stderr is a terminal and the audio lasts at least this long.
    static constexpr double kMinSeconds = 20.0;

    ProgressBar(bool wanted, double audioSeconds);
    void update(double fraction, double elapsedSeconds);
    void finish();

private:
    bool shown_;
    std::string last_;
};

} // namespace render
