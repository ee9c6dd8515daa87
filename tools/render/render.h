// The offline render: an audio file through a VST 2.4 effect plug-in into another
// file, as a host would drive the plug-in, with its latency removed.
//
// Set-up order: effOpen, parameters, effSetSampleRate, effSetBlockSize,
// effMainsChanged(1), effStartProcess. The stream fed in whole host blocks is a
// pre-roll of silence (whole blocks, at least kPreRollFrames), the file (mono to
// every input), then silence until the output is complete.
//
// Latency: plug-ins may report their latency only once processing has started
// (and say audioMasterIOChanged), or change it later (our own plug-ins grow it
// once when a host draws more frames than are ready). So initialDelay is read
// after every processing call and taken to hold for every frame that call
// returned: output frame t carries stream frame t - latency. A frame that
// carries a file frame already written (the latency grew: the plug-in inserted
// frames) is dropped; file frames that no output carries (it shrank: the
// plug-in skipped input) become silence, with a warning. The pre-roll lets a
// late report settle before the file starts. The output has the input's length.
//
// Every output (audio, plot) is opened before any audio is processed and
// appears only when everything succeeded.
#pragma once

#include "tools/render/loudness.h"
#include "tools/render/options.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

inline constexpr uint32_t kPreRollFrames = 8192;

struct FileJob {
    std::string inputPath;
    std::string outputPath;
    std::string plotPath; // empty: no plot
};

// Figures of one stream, as stored (the output's after its format's clipping).
struct StreamFigures {
    std::string description;
    double peakDbfs = 0; // -inf for silence, NaN when non-finite samples were stored
    Loudness loudness{};
    uint64_t nonFiniteSamples = 0;
};

struct RenderResult {
    std::string inputPath;
    std::string outputPath;
    std::string plotPath;
    bool rendered = false; // false: only measured (--analyze)
    std::string effectName;
    std::string uniqueId;
    std::string pluginPath;
    uint32_t latencyFrames = 0; // the latency removed at the end of the file
    uint32_t setUpLatency = 0;  // what the plug-in reported before processing
    uint32_t blockFrames = 0;
    bool doublePrecision = false;
    uint64_t numFrames = 0;
    double sampleRate = 0;
    StreamFigures input;
    StreamFigures output;
    double largestReductionDb = 0;
    uint64_t clippedSamples = 0;
    std::vector<std::string> warnings;
    double seconds = 0;
    double realTimeFactor = 0;
};

// Frames done and to do over all the renders of a run, for the progress bar.
struct WorkCounter {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
};

// Throws std::runtime_error with a one-line, user-facing message on any failure
// (UsageError where the command line does not fit the plug-in).
RenderResult renderFile(const Options& options, const FileJob& job, WorkCounter* work = nullptr);

// Peak and loudness of a file, nothing rendered; throws like renderFile.
RenderResult analyzeFile(const std::string& path, WorkCounter* work = nullptr);

// The plug-in the options name: --plugin, else our own (standard or LL build)
// from $QUENBY_PLUGIN_DIR, the VST folder beside the installed program, the
// build tree or ~/.vst.
std::string resolvePluginPath(const Options& options);

} // namespace render
