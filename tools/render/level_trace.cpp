/*
 * Turns the per-window sample ranges gathered by addInput and addOutput into overall peaks and
 * per-window gain reductions; finish must run once, after every sample has been added, because it
 * overwrites each window's reductionDb.
 */
#include "tools/render/level_trace.h"

#include <algorithm>
#include <cmath>

namespace render {

LevelTrace::LevelTrace(uint64_t numFrames, double referenceGain)
    : numFrames_(numFrames)
    , referenceGain_(referenceGain)
    , windows_((numFrames + kWindowFrames - 1) / kWindowFrames) {
}

void LevelTrace::finish() {
    for (Window& window : windows_) {
        const double inputPeak = std::max(-double{window.inputMin}, double{window.inputMax});
        const double outputPeak = std::max(-double{window.outputMin}, double{window.outputMax});
        inputPeak_ = std::max(inputPeak_, inputPeak);
        outputPeak_ = std::max(outputPeak_, outputPeak);
        const double raised = inputPeak * referenceGain_;
        double reductionDb = 0.0;
        if (raised > 1e-3) {
            reductionDb =
                outputPeak > 0.0 ? 20.0 * std::log10(raised / outputPeak) : kMaxReductionDb;
            reductionDb = std::clamp(reductionDb, 0.0, kMaxReductionDb);
        }
        window.reductionDb = static_cast<float>(reductionDb);
        largestReductionDb_ = std::max(largestReductionDb_, reductionDb);
    }
}

} // namespace render
