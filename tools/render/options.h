// Command line of quenby-render: what to render, through which plug-in, how.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace render {

// A command line that cannot be followed; main() prints it as one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored sample format: WAVE format tag (1 integer, 3 float) and bytes per sample.
struct SampleFormat {
    uint32_t formatId;
    uint32_t bytesPerSample;
};

enum class Mode { Render, GenerateDemo, Help };

struct ParameterSetting {
    int index;
    float normalised;
};

struct Options {
    static constexpr uint32_t kDefaultBlockFrames = 1024;
    static constexpr uint32_t kMaxBlockFrames = 1u << 16;
    static constexpr double kDefaultDemoSeconds = 8.0;
    static constexpr double kMaxDemoSeconds = 600.0;

    Mode mode = Mode::Render;
    std::string inputPath;
    std::string outputPath;
    // Empty: one of our own plug-ins, chosen by lowLatency.
    std::string pluginPath;
    bool lowLatency = false;
    std::optional<double> inGainDb;
    std::optional<double> ceilingDb;
    bool hardLimit = false;
    std::vector<ParameterSetting> parameters;
    uint32_t blockFrames = kDefaultBlockFrames;
    bool doublePrecision = false;
    std::optional<SampleFormat> outputFormat;
    std::string plotPath;
    bool progress = true;
    double demoSeconds = kDefaultDemoSeconds;

    bool setsOwnParameters() const { return inGainDb || ceilingDb || hardLimit; }
};

// Throws UsageError for anything it cannot take.
Options parseOptions(int argc, const char* const* argv);

const char* usageText();

} // namespace render
