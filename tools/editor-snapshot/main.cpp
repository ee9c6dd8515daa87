// quenby-editor-snapshot: renders the limiter's editor off-screen, by the
// plug-in's own effect and editor code, into a PNG file.
//
//   quenby-editor-snapshot [--in-gain DB] [--ceiling DB] [--hard-limit]
//                          [--reduction DB] [--param INDEX=VALUE]... OUT.png
//
// The dB options pick exactly the list entry of that level (as quenby-render's
// do); --param sets a normalised host value 0..1 directly; --reduction is the
// gain reduction the meter shows (0 .. 18 dB and beyond, full scale at 18).
// Errors: one line on stderr, exit status 1 (2 for a bad command line).
#include "tools/editor-snapshot/snapshot.h"
#include "tools/render/parameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

const char kUsage[] =
    "usage: quenby-editor-snapshot [--in-gain DB] [--ceiling DB] [--hard-limit]\n"
    "                              [--reduction DB] [--param INDEX=VALUE]... OUT.png\n";

double number(const std::string& text, const std::string& option) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value))
        throw std::invalid_argument(option + " needs a number, not \"" + text + "\"");
    return value;
}

} // namespace

int main(int argc, char** argv) {
    editor_snapshot::EditorState state;
    std::string output;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            const auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::invalid_argument(option + " needs a value");
                return argv[++i];
            };
            if (option == "--in-gain") {
                state.inGain = render::inGainNormalised(number(value(), option));
            } else if (option == "--ceiling") {
                state.ceiling = render::ceilingNormalised(number(value(), option));
            } else if (option == "--hard-limit") {
                state.hardLimit = 1.0f;
            } else if (option == "--reduction") {
                const double db = number(value(), option);
                if (db < 0.0)
                    throw std::invalid_argument("--reduction is a level in dB of at least 0");
                state.maxReduction = std::pow(10.0, -db / 20.0);
            } else if (option == "--param") {
                const std::string assignment = value();
                const std::size_t equals = assignment.find('=');
                const std::string index = assignment.substr(0, equals);
                const double normalised = equals == std::string::npos
                                              ? -1.0
                                              : number(assignment.substr(equals + 1), option);
                if ((index != "0" && index != "1" && index != "2") || normalised < 0.0 ||
                    normalised > 1.0)
                    throw std::invalid_argument("--param takes INDEX=VALUE with INDEX 0, 1 or 2 "
                                                "and VALUE in 0 .. 1");
                float* target[] = {&state.inGain, &state.ceiling, &state.hardLimit};
                *target[index[0] - '0'] = static_cast<float>(normalised);
            } else if (option == "--help" || option == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (!option.empty() && option[0] == '-') {
                throw std::invalid_argument("unknown option " + option);
            } else if (output.empty()) {
                output = option;
            } else {
                throw std::invalid_argument("one output file only");
            }
        }
        if (output.empty())
            throw std::invalid_argument("no output file");
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "quenby-editor-snapshot: %s\n%s", error.what(), kUsage);
        return 2;
    }

    std::string error;
    if (!editor_snapshot::writePng(editor_snapshot::render(state), output, error)) {
        std::fprintf(stderr, "quenby-editor-snapshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
