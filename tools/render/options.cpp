#include "tools/render/options.h"

#include "tools/render/parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

double parseNumber(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value))
        throw UsageError(option + " needs a number, not '" + text + "'");
    return value;
}

long parseInteger(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno != 0)
        throw UsageError(option + " needs a whole number, not '" + text + "'");
    return value;
}

SampleFormat parseFormat(const std::string& text) {
    struct Named {
        const char* name;
        SampleFormat format;
    };
    static const Named kFormats[] = {{"int8", {1, 1}},  {"int16", {1, 2}},   {"int24", {1, 3}},
                                     {"int32", {1, 4}}, {"float32", {3, 4}}, {"float64", {3, 8}}};
    for (const Named& named : kFormats)
        if (text == named.name)
            return named.format;
    throw UsageError("--format must be one of int8, int16, int24, int32, float32, float64, not '" +
                     text + "'");
}

ParameterSetting parseParameter(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--param needs INDEX=VALUE, not '" + text + "'");
    const long index = parseInteger("--param", text.substr(0, equals));
    const double value = parseNumber("--param", text.substr(equals + 1));
    if (index < 0 || index > 10000)
        throw UsageError("--param index " + std::to_string(index) + " is not a parameter index");
    if (value < 0.0 || value > 1.0)
        throw UsageError("--param " + text + ": a normalised value lies in 0 .. 1");
    return {static_cast<int>(index), static_cast<float>(value)};
}

// Runs a level conversion for its range check, reporting a failure as a usage error.
template <typename Conversion>
void checkLevel(Conversion conversion) {
    try {
        conversion();
    } catch (const std::invalid_argument& error) {
        throw UsageError(error.what());
    }
}

} // namespace

const char* usageText() {
    return "usage: quenby-render [OPTIONS] INPUT.wav OUTPUT.wav\n"
           "       quenby-render --generate-demo OUTPUT.wav [--seconds S]\n"
           "\n"
           "Renders a WAVE file through a VST 2.4 effect plug-in (by default the Quenby\n"
           "Limiter), removing the latency the plug-in reports, so that the output lines\n"
           "up with the input sample for sample and has its length.\n"
           "\n"
           "Plug-in:\n"
           "  --ll                  the low-latency build (quenby-limiter-ll.so)\n"
           "  --plugin PATH         any other VST 2.4 effect (.so)\n"
           "  --in-gain DB          Quenby Limiter input gain, 0 .. 20 dB in 0.1 dB steps\n"
           "  --ceiling DB          Quenby Limiter ceiling, -20 .. 0 dB in 0.1 dB steps\n"
           "  --hard-limit          Quenby Limiter: clip hard at the ceiling\n"
           "  --param INDEX=VALUE   set any parameter to a normalised value 0 .. 1\n"
           "Processing:\n"
           "  --block FRAMES        host block size, 1 .. 65536 (default 1024)\n"
           "  --precision P         single (default) or double\n"
           "Output:\n"
           "  --format F            int8, int16, int24, int32, float32, float64\n"
           "                        (default: the input's format)\n"
           "  --plot FILE.png       draw input, output and gain reduction over time\n"
           "  --no-progress         no progress bar (it shows only on a terminal)\n"
           "Demo material:\n"
           "  --generate-demo FILE  write a music-like test signal with peaks above\n"
           "                        0 dBFS as a 32-bit float stereo WAVE file\n"
           "  --seconds S           its length (default 8)\n"
           "\n"
           "Plug-ins are looked up in $QUENBY_PLUGIN_DIR, the build tree, then ~/.vst.\n";
}

Options parseOptions(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::optional<std::string> inlineValue;
        if (option.rfind("--", 0) == 0) {
            const auto equals = option.find('=');
            if (equals != std::string::npos) {
                inlineValue = option.substr(equals + 1);
                option.resize(equals);
            }
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw UsageError(option + " needs a value");
            return argv[++i];
        };
        auto noValue = [&] {
            if (inlineValue)
                throw UsageError(option + " takes no value");
        };
        if (option == "--help" || option == "-h") {
            options.mode = Mode::Help;
            return options;
        } else if (option == "--ll") {
            noValue();
            options.lowLatency = true;
        } else if (option == "--plugin") {
            options.pluginPath = value();
        } else if (option == "--in-gain") {
            const double db = parseNumber(option, value());
            checkLevel([&] { inGainNormalised(db); });
            options.inGainDb = db;
        } else if (option == "--ceiling") {
            const double db = parseNumber(option, value());
            checkLevel([&] { ceilingNormalised(db); });
            options.ceilingDb = db;
        } else if (option == "--hard-limit") {
            noValue();
            options.hardLimit = true;
        } else if (option == "--param") {
            options.parameters.push_back(parseParameter(value()));
        } else if (option == "--block") {
            const long frames = parseInteger(option, value());
            if (frames < 1 || frames > static_cast<long>(Options::kMaxBlockFrames))
                throw UsageError("--block " + std::to_string(frames) + " is outside 1 .. " +
                                 std::to_string(Options::kMaxBlockFrames));
            options.blockFrames = static_cast<uint32_t>(frames);
        } else if (option == "--precision") {
            const std::string precision = value();
            if (precision != "single" && precision != "double")
                throw UsageError("--precision must be single or double, not '" + precision + "'");
            options.doublePrecision = precision == "double";
        } else if (option == "--format") {
            options.outputFormat = parseFormat(value());
        } else if (option == "--plot") {
            options.plotPath = value();
        } else if (option == "--no-progress") {
            noValue();
            options.progress = false;
        } else if (option == "--generate-demo") {
            options.mode = Mode::GenerateDemo;
            options.outputPath = value();
        } else if (option == "--seconds") {
            options.demoSeconds = parseNumber(option, value());
            if (options.demoSeconds <= 0.0 || options.demoSeconds > Options::kMaxDemoSeconds)
                throw UsageError("--seconds must lie in (0, 600]");
        } else if (option.size() > 1 && option[0] == '-') {
            throw UsageError("unknown option " + option);
        } else {
            positional.push_back(option);
        }
    }
    if (options.mode == Mode::GenerateDemo) {
        if (!positional.empty())
            throw UsageError("--generate-demo takes only its output file");
        return options;
    }
    if (positional.size() != 2)
        throw UsageError("expected INPUT.wav and OUTPUT.wav");
    if (!options.pluginPath.empty() && options.lowLatency)
        throw UsageError("--ll and --plugin exclude each other");
    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return options;
}

} // namespace render
