/*
 * Parses the command line into Options in one pass, then checks which combinations of options the
 * chosen mode allows, throwing UsageError for anything it refuses. Numbers go through strict
 * decimal parsers. The limiter levels are converted to normalised values and back, so a level off
 * the 0.1 dB grid adds a note instead of failing. usageText builds the help text on its first
 * call, filling in the readable and writable types, the library extension and the stop-status
 * help.
 */
#include "tools/render/options.h"

#include "tools/render/audio_codecs.h"
#include "tools/render/cleanup.h"
#include "tools/render/file_system.h"
#include "tools/render/parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace render {

namespace {

// Plain decimal numbers only: strtod would also take hexadecimal ("0x10"),
// "inf" and "nan", which nobody means as a level.
double parseNumber(const std::string& option, const std::string& text) {
    // errno is cleared first because strtod sets it only on a range error; a value left over from
    // earlier would reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The character filter refuses hexadecimal, inf and nan outright. The end pointer must reach
    // the end of the text, so trailing text such as '3dB' fails. errno and isfinite reject values
    // out of range, such as '1e999'.
    if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos ||
        end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value))
        throw UsageError(option + " needs a decimal number, not '" + text + "'");
    return value;
}

long parseInteger(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    // Base 10 is given explicitly, so '010' reads as ten and not as octal eight.
    const long value = std::strtol(text.c_str(), &end, 10);
    // The filter also refuses leading spaces, which strtol would otherwise skip. errno rejects
    // numbers outside the range of long.
    if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos ||
        end != text.c_str() + text.size() || errno != 0)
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
    // Names match exactly and case-sensitively; 'Int16' or 'int16 ' is a usage error.
    for (const Named& named : kFormats)
        if (text == named.name)
            return named.format;
    throw UsageError("--format must be one of int8, int16, int24, int32, float32, float64, not '" +
                     text + "'");
}

ParameterSetting parseParameter(const std::string& text) {
    // The first '=' splits index from value, so '3=0.5' gives index 3 and value 0.5. Any later '='
    // lands in the value and fails the number check.
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--param needs INDEX=VALUE, not '" + text + "'");
    const long index = parseInteger("--param", text.substr(0, equals));
    const double value = parseNumber("--param", text.substr(equals + 1));
    // Both parts are range-checked only after they parse, so '-1=0.5' reaches this line and is
    // refused here, not by the parser.
    if (index < 0 || index > 10000)
        throw UsageError("--param index " + std::to_string(index) + " is not a parameter index");
    if (value < 0.0 || value > 1.0)
        throw UsageError("--param " + text + ": a normalised value lies in 0 .. 1");
    // The index fits an int after the 0 .. 10000 check; the value is narrowed to float.
    return {static_cast<int>(index), static_cast<float>(value)};
}

std::string decibelText(double db) {
    char text[32];
    // One decimal place matches the 0.1 dB step the notes speak of; 3.0 prints as '3.0'.
    std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

// Checks a level's range (a usage error outside it) and notes when the level
// falls between the list's entries, saying which entry is applied.
template <typename ToNormalised, typename ToDecibels>
double takeLevel(const std::string& option, double db, ToNormalised toNormalised,
                 ToDecibels toDecibels, std::vector<std::string>& notes) {
    float normalised = 0.0f;
    try {
        // A std::invalid_argument from the converter is rethrown as a UsageError with the same
        // message, so an out-of-range level exits with the usage status.
        normalised = toNormalised(db);
    } catch (const std::invalid_argument& error) {
        throw UsageError(error.what());
    }
    // Converting back gives the level the plug-in will actually get, which is what the note
    // reports.
    const double applied = toDecibels(normalised);
    // The 1e-9 tolerance absorbs floating-point error in the round trip, so a level already on the
    // grid adds no note.
    if (std::abs(applied - db) > 1e-9) {
        char given[32];
        std::snprintf(given, sizeof given, "%g", db);
        notes.push_back(option + " " + given + " dB is applied as " + decibelText(applied) +
                        " dB, the nearest step of 0.1 dB");
    }
    // The level as given is returned, not the applied one; only the note reports the difference.
    return db;
}

} // namespace

const char* usageText() {
    // Built in a function-local static on the first call, so the returned pointer stays valid for
    // the rest of the program and later calls skip building it again.
    static const std::string text =
        std::string(
            "usage: quenby-render [OPTIONS] INPUT OUTPUT\n"
            "       quenby-render [OPTIONS] -o DIR INPUT...\n"
            "       quenby-render --analyze INPUT... [--json FILE]\n"
            "       quenby-render --generate-demo OUTPUT.wav [--seconds S]\n"
            "\n"
            "Renders audio files through a VST 2.4 effect plug-in (by default the Quenby\n"
            "Limiter), removing the latency the plug-in reports, so that each output lines\n"
            "up with its input sample for sample and has its length.\n"
            "Reads: ") +
        codecs::readableTypes() + ".\nWrites: " + codecs::writableTypes() +
        ".\n"
        "\n"
        "Plug-in:\n"
        "  --ll                  the low-latency build (quenby-limiter-ll" +
        files::libraryExtension() +
        ")\n"
        "  --plugin PATH         any other VST 2.4 effect (" +
        files::libraryExtension() +
        ")\n"
        "  --in-gain DB          Quenby Limiter input gain, 0 .. 20 dB in 0.1 dB steps\n"
        "                        (default 0)\n"
        "  --ceiling DB          Quenby Limiter ceiling, -20 .. 0 dB in 0.1 dB steps\n"
        "                        (default 0)\n"
        "  --hard-limit          Quenby Limiter: clip hard at the ceiling (default off)\n"
        "  --param INDEX=VALUE   set any parameter to a normalised value 0 .. 1\n"
        "Processing:\n"
        "  --block FRAMES        host block size, 1 .. 65536 (default 1024)\n"
        "  --precision P         single or double (default single; double for 32-bit\n"
        "                        integer input when the plug-in can)\n"
        "Output:\n"
        "  -o, --output-dir DIR  render every INPUT into DIR, under its own name\n"
        "                        (.flac for FLAC inputs, .wav otherwise)\n"
        "  -j, --jobs N          renders at once in a batch, 1 .. 64 (default: one\n"
        "                        per processor)\n"
        "  --format F            int8, int16, int24, int32, float32, float64\n"
        "                        (default: the input's; int24 for FLAC from float,\n"
        "                        float32 from Ogg/Vorbis)\n"
        "  --plot FILE.png       draw input, output and gain reduction over time\n"
        "                        (with -o: a folder for one plot per input)\n"
        "  --json FILE           every figure of the summary as JSON ('-': standard\n"
        "                        output; the summary then goes to standard error)\n"
        "  --no-progress         no progress bar (it shows only on a terminal)\n"
        "Other modes:\n"
        "  --analyze             measure the inputs (peak, loudness, true peak);\n"
        "                        render nothing\n"
        "  --generate-demo FILE  write a music-like test signal with peaks above\n"
        "                        0 dBFS as a 32-bit float stereo WAVE file\n"
        "  --seconds S           its length, more than 0 and at most 600 (default 8)\n"
        "  --version             print the version\n"
        "  -h, --help            print this text\n"
        "\n"
        "Plug-ins are looked up in $QUENBY_PLUGIN_DIR, the installed VST folder, the\n"
        "build tree, then ~/.vst. Loudness is measured as EBU R128 describes it.\n"
        "\n"
        "Exit status: 0 success; 1 a render or analysis failed (in a batch: any file;\n"
        "the others are still done); 2 a bad command line; " +
        cleanup::stopStatusHelp() + "\nNo output is left behind by a failed or stopped render.\n";
    return text.c_str();
}

Options parseOptions(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string> positional;
    bool analyze = false;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::optional<std::string> inlineValue;
        // Only options starting with '--' split at '='. A short option written as '-o=dir' stays
        // whole and is refused later as an unknown option.
        if (option.rfind("--", 0) == 0) {
            const auto equals = option.find('=');
            if (equals != std::string::npos) {
                inlineValue = option.substr(equals + 1);
                option.resize(equals);
            }
        }
        // value takes the next argument and advances i, so an option's value is never parsed as an
        // option itself. A value-taking option given last is a usage error.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw UsageError(option + " needs a value");
            return argv[++i];
        };
        // Flags refuse '--flag=x' instead of silently ignoring the value.
        auto noValue = [&] {
            if (inlineValue)
                throw UsageError(option + " takes no value");
        };
        // Help and version return at once, so any arguments after them are neither parsed nor
        // checked.
        if (option == "--help" || option == "-h") {
            options.mode = Mode::Help;
            return options;
        } else if (option == "--version") {
            options.mode = Mode::Version;
            return options;
        } else if (option == "--ll") {
            noValue();
            options.lowLatency = true;
        } else if (option == "--plugin") {
            options.pluginPath = value();
        } else if (option == "--in-gain") {
            // The number is parsed first, then checked against the limiter's range; a later
            // --in-gain replaces an earlier one, but each one can still add a note.
            options.inGainDb = takeLevel(option, parseNumber(option, value()), inGainNormalised,
                                         inGainDbForNormalised, options.notes);
        } else if (option == "--ceiling") {
            options.ceilingDb = takeLevel(option, parseNumber(option, value()), ceilingNormalised,
                                          ceilingDbForNormalised, options.notes);
        } else if (option == "--hard-limit") {
            noValue();
            options.hardLimit = true;
        } else if (option == "--param") {
            // Repeated --param options accumulate in order, and nothing here stops the same index
            // from appearing twice.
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
            // Only the exact words 'single' and 'double' are accepted.
            options.doublePrecision = precision == "double";
        } else if (option == "--format") {
            options.outputFormat = parseFormat(value());
        } else if (option == "-o" || option == "--output-dir") {
            options.outputDir = value();
            // An empty value, as in '--output-dir=', is refused here.
            if (options.outputDir.empty())
                throw UsageError(option + " needs a folder");
        } else if (option == "-j" || option == "--jobs") {
            const long jobs = parseInteger(option, value());
            if (jobs < 1 || jobs > static_cast<long>(Options::kMaxJobs))
                throw UsageError(option + " " + std::to_string(jobs) + " is outside 1 .. " +
                                 std::to_string(Options::kMaxJobs));
            options.jobs = static_cast<unsigned>(jobs);
        } else if (option == "--plot") {
            options.plotPath = value();
        } else if (option == "--json") {
            options.jsonPath = value();
            if (options.jsonPath.empty())
                throw UsageError("--json needs a file or '-'");
        } else if (option == "--no-progress") {
            noValue();
            options.progress = false;
        } else if (option == "--analyze") {
            noValue();
            analyze = true;
        } else if (option == "--generate-demo") {
            // The mode is set at once, but parsing goes on, so --seconds may come before or after
            // this option.
            options.mode = Mode::GenerateDemo;
            options.outputPath = value();
        } else if (option == "--seconds") {
            options.demoSeconds = parseNumber(option, value());
            // The bound is checked against Options::kMaxDemoSeconds, while the message text gives
            // the number itself.
            if (options.demoSeconds <= 0.0 || options.demoSeconds > Options::kMaxDemoSeconds)
                throw UsageError("--seconds must be more than 0 and at most 600");
        } else if (option.size() > 1 && option[0] == '-') {
            throw UsageError("unknown option " + option);
        } else {
            positional.push_back(option);
        }
    }
    // The checks run in this order: demo, plug-in choice, analyze, batch, single render. A demo
    // therefore returns before the --ll and --plugin conflict is checked.
    if (options.mode == Mode::GenerateDemo) {
        if (!positional.empty() || analyze)
            throw UsageError("--generate-demo takes only its output file");
        return options;
    }
    if (!options.pluginPath.empty() && options.lowLatency)
        throw UsageError("--ll and --plugin exclude each other");
    // Analyze takes every positional argument as an input and refuses output-producing options,
    // but it still allows --json.
    if (analyze) {
        if (positional.empty())
            throw UsageError("--analyze needs the files to measure");
        if (options.isBatch() || !options.plotPath.empty())
            throw UsageError("--analyze renders nothing: it takes no -o or --plot");
        options.mode = Mode::Analyze;
        options.inputs = positional;
        return options;
    }
    // A batch takes every positional argument as an input; outputPath stays unset because the
    // usage text names each output after its input inside the folder.
    if (options.isBatch()) {
        if (positional.empty())
            throw UsageError("-o DIR needs the files to render");
        options.inputs = positional;
        return options;
    }
    // A single render needs exactly two positional arguments: the input, then the output.
    if (positional.size() != 2)
        throw UsageError("expected INPUT and OUTPUT (or -o DIR and the inputs)");
    options.inputs = {positional[0]};
    options.outputPath = positional[1];
    return options;
}

} // namespace render
