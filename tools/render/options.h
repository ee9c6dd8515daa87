// Command line of quenby-render: what to render, through which plug-in, how.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace render {

// A command line that cannot be followed; main() prints it as one line and
// exits with kExitUsage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exit status of quenby-render.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;   // a render or analysis failed (any file of a batch)
inline constexpr int kExitUsage = 2;    // a command line that cannot be followed
inline constexpr int kExitSignal = 128; // plus the signal's number (SIGINT 130, ...)

// A stored sample format: WAVE format tag (1 integer, 3 float) and bytes per sample.
struct SampleFormat {
    uint32_t formatId;
    uint32_t bytesPerSample;
};

enum class Mode { Render, Analyze, GenerateDemo, Help, Version };

struct ParameterSetting {
    int index;
    float normalised;
};

struct Options {
    static constexpr uint32_t kDefaultBlockFrames = 1024;
    static constexpr uint32_t kMaxBlockFrames = 1u << 16;
    static constexpr double kDefaultDemoSeconds = 8.0;
    static constexpr double kMaxDemoSeconds = 600.0;
    static constexpr unsigned kMaxJobs = 64;

    Mode mode = Mode::Render;
    // Render: one input and outputPath, or any number of inputs and outputDir.
    // Analyze: the files to measure.
    std::vector<std::string> inputs;
    std::string outputPath;
    std::string outputDir;
    // Parallel renders of a batch; 0: one per processor.
    unsigned jobs = 0;
    // Empty: one of our own plug-ins, chosen by lowLatency.
    std::string pluginPath;
    bool lowLatency = false;
    std::optional<double> inGainDb;
    std::optional<double> ceilingDb;
    bool hardLimit = false;
    std::vector<ParameterSetting> parameters;
    uint32_t blockFrames = kDefaultBlockFrames;
    // Unset: single, or double for 32-bit integer input when the plug-in can.
    std::optional<bool> doublePrecision;
    std::optional<SampleFormat> outputFormat;
    // A file for one render; a folder for a batch.
    std::string plotPath;
    std::string jsonPath; // "-": standard output
    bool progress = true;
    double demoSeconds = kDefaultDemoSeconds;
    // What the command line asked for and what is applied instead, for the user.
    std::vector<std::string> notes;

    bool setsOwnParameters() const { return inGainDb || ceilingDb || hardLimit; }
    bool isBatch() const { return !outputDir.empty(); }
};

// Throws UsageError for anything it cannot take.
Options parseOptions(int argc, const char* const* argv);

const char* usageText();

} // namespace render
