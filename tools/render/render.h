// The offline render: a WAVE file through a VST 2.4 effect plug-in into another
// WAVE file, as a host would drive the plug-in, with its latency removed.
//
// Set-up order: effOpen, parameters, effSetSampleRate, effSetBlockSize,
// effMainsChanged(1), effStartProcess; the latency is the initialDelay the
// plug-in reports after that. The input is fed in whole host blocks (mono to
// every input), then latency frames of silence, the last block padded with
// silence; the first `latency` output frames are dropped, so the output has the
// input's length and lines up with it sample for sample.
//
// Both output files (WAVE and the optional plot) are opened before any audio is
// processed and appear only when everything succeeded.
#pragma once

#include "tools/render/options.h"

#include <cstdint>
#include <string>

namespace render {

struct RenderSummary {
    std::string effectName;
    std::string uniqueId;
    std::string inputDescription;
    std::string outputDescription;
    uint32_t latencyFrames = 0;
    uint64_t numFrames = 0;
    double sampleRate = 0;
    double inputPeakDb = 0;
    double outputPeakDb = 0;
    double largestReductionDb = 0;
    double seconds = 0;
    double realTimeFactor = 0;
};

// Throws std::runtime_error with a one-line, user-facing message on any failure.
RenderSummary renderFile(const Options& options);

// The plug-in the options name: --plugin, else our own (standard or LL build)
// from $QUENBY_PLUGIN_DIR, the build tree or ~/.vst.
std::string resolvePluginPath(const Options& options);

} // namespace render
