// A one-line progress bar on stderr, drawn only when stderr is a terminal and
// the job is long enough to be worth watching. Redraws only when the shown
// percentage changes; finish() clears the line.
#pragma once

namespace render {

class ProgressBar {
public:
    // Shown when `wanted`, stderr is a terminal and the audio lasts at least this long.
    static constexpr double kMinSeconds = 20.0;

    ProgressBar(bool wanted, double audioSeconds);
    void update(double fraction);
    void finish();

private:
    bool shown_;
    int lastPercent_ = -1;
};

} // namespace render
