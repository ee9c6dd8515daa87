// Levels of a render over time, in windows of kWindowFrames frames: the input's
// and output's sample range and the gain reduction, for the summary and the plot.
// Input and output samples are added at their own frame index (the output's
// already aligned with the input), so neither needs to wait for the other.
//
// The reduction of a window is how far the output's peak lies below the input's
// peak raised by the reference gain (the limiter's input gain; 0 dB for other
// effects): 20 log10(referenceGain * inputPeak / outputPeak), never below 0.
// Windows whose raised input peak is under -60 dBFS count as no reduction.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

class LevelTrace {
public:
    static constexpr uint32_t kWindowFrames = 256;
    static constexpr double kMaxReductionDb = 120.0;

    struct Window {
        float inputMin = 0, inputMax = 0, outputMin = 0, outputMax = 0;
        float reductionDb = 0;
    };

    LevelTrace(uint64_t numFrames, double referenceGain);

    // Frames at or beyond numFrames are ignored.
    void addInput(uint64_t frame, double sample) {
        if (frame < numFrames_)
            take(sample, windows_[frame / kWindowFrames].inputMin,
                 windows_[frame / kWindowFrames].inputMax);
    }
    void addOutput(uint64_t frame, double sample) {
        if (frame < numFrames_)
            take(sample, windows_[frame / kWindowFrames].outputMin,
                 windows_[frame / kWindowFrames].outputMax);
    }
    // Computes the peaks and reductions once every sample has been added.
    void finish();

    const std::vector<Window>& windows() const { return windows_; }
    double inputPeak() const { return inputPeak_; }
    double outputPeak() const { return outputPeak_; }
    double largestReductionDb() const { return largestReductionDb_; }

private:
    static void take(double value, float& low, float& high) {
        low = value < low ? static_cast<float>(value) : low;
        high = value > high ? static_cast<float>(value) : high;
    }

    uint64_t numFrames_;
    double referenceGain_;
    std::vector<Window> windows_;
    double inputPeak_ = 0.0;
    double outputPeak_ = 0.0;
    double largestReductionDb_ = 0.0;
};

} // namespace render
