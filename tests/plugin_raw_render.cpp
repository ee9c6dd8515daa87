// plugin_raw_render: renders one VST 2.4 plug-in at a fixed table of settings,
// host block sizes and both precisions, and writes the raw samples, so that two
// builds of the same plug-in (the Linux .so and each Windows DLL) can be compared
// bit for bit.
//
//   plugin_raw_render generate <frames> <input.raw>
//       stereo music-like material with peaks above full scale and a few
//       non-finite samples, as interleaved 64-bit floats
//   plugin_raw_render render <plugin> <input.raw> <output.raw>
//       every case in turn: the latency the effect reports once set up and again
//       after the last call, then the left and the right output channel in the
//       host's precision (32 or 64-bit floats), in the machine's byte order
//   plugin_raw_render compare <input.raw> <a.raw> <b.raw>
//       exit status 0 when both are the same, else 1, naming the first case and
//       value that differ
//
// The input is made once, on one machine, and read by every build: test signals
// use the C library's sine and exponential, which differ between libraries.
#include "tools/hostkit/hostkit.h"
#include "tools/testsignal/musiclike.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Normalised values that select list entry k of a level parameter with 200 steps.
constexpr float entry(int k) {
    return (static_cast<float>(k) + 0.5f) / 200.0f;
}

struct Settings {
    const char* name;
    bool set;        // false: the effect's defaults
    float inGain;    // index 0
    float ceiling;   // index 1
    float hardLimit; // index 2
};

const Settings kSettings[] = {
    {"defaults", false, 0, 0, 0},
    {"+6 dB into -3 dB, hard limit", true, entry(60), entry(170), 1.0f},
    {"+13.7 dB into -0.1 dB", true, entry(137), entry(199), 0.0f},
    {"+20 dB into -20 dB, hard limit", true, 1.0f, 0.0f, 1.0f},
};

struct Blocks {
    const char* name;
    bool declared;               // effSetBlockSize before processing
    std::vector<uint32_t> sizes; // repeated until the input is used up
};

const Blocks kBlocks[] = {
    {"64, declared", true, {64}},
    {"441, declared", true, {441}},
    {"1024, undeclared", false, {1024}},
    {"4096, declared", true, {4096}},
    {"changing, undeclared", false, {100, 3000, 7, 999, 4096, 1}},
};

struct Case {
    const Settings* settings;
    const Blocks* blocks;
    bool doublePrecision;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Settings& settings : kSettings)
        for (const Blocks& blocks : kBlocks)
            for (bool doublePrecision : {false, true})
                all.push_back({&settings, &blocks, doublePrecision});
    return all;
}

std::string describe(const Case& c) {
    return std::string(c.settings->name) + ", blocks " + c.blocks->name +
           (c.doublePrecision ? ", double" : ", single");
}

std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

template <typename T>
void append(std::vector<char>& bytes, const T* values, std::size_t count) {
    const auto* first = reinterpret_cast<const char*>(values);
    bytes.insert(bytes.end(), first, first + count * sizeof(T));
}

int generate(uint32_t frames, const std::string& path) {
    std::vector<double> samples = testsignal::musicLikeStereo(frames);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (std::size_t i = 1001, n = 0; i < samples.size(); i += 4999, ++n)
        samples[i] = bad[n % 3];
    std::vector<char> bytes;
    append(bytes, samples.data(), samples.size());
    writeFile(path, bytes);
    return 0;
}

template <typename Sample>
void renderCase(const hostkit::PluginLibrary& library, const Case& c,
                const std::vector<double>& input, std::vector<char>& out) {
    hostkit::Host host;
    hostkit::Effect effect(host.instantiate(library.hostEntryPoint()));
    if (!effect.valid())
        throw std::runtime_error("the plug-in made no effect");
    effect.dispatch(effOpen);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    if (c.blocks->declared)
        effect.dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(c.blocks->sizes[0]));
    if (c.settings->set) {
        effect.setParameter(0, c.settings->inGain);
        effect.setParameter(1, c.settings->ceiling);
        effect.setParameter(2, c.settings->hardLimit);
    }
    effect.dispatch(effMainsChanged, 0, 1);
    const VstInt32 latencyBefore = effect.aeffect()->initialDelay;

    const std::size_t frames = input.size() / 2;
    std::vector<Sample> inLeft(frames), inRight(frames), outLeft(frames), outRight(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        inLeft[f] = static_cast<Sample>(input[2 * f]);
        inRight[f] = static_cast<Sample>(input[2 * f + 1]);
    }
    const std::vector<uint32_t>& sizes = c.blocks->sizes;
    for (std::size_t start = 0, call = 0; start < frames; ++call) {
        const auto n = static_cast<VstInt32>(
            std::min<std::size_t>(sizes[call % sizes.size()], frames - start));
        Sample* inputs[] = {inLeft.data() + start, inRight.data() + start};
        Sample* outputs[] = {outLeft.data() + start, outRight.data() + start};
        if constexpr (sizeof(Sample) == sizeof(float))
            effect.processReplacing(inputs, outputs, n);
        else
            effect.processDoubleReplacing(inputs, outputs, n);
        start += static_cast<std::size_t>(n);
    }
    const VstInt32 latencyAfter = effect.aeffect()->initialDelay;

    append(out, &latencyBefore, 1);
    append(out, &latencyAfter, 1);
    append(out, outLeft.data(), frames);
    append(out, outRight.data(), frames);
}

std::vector<double> readInput(const std::string& path) {
    const std::vector<char> bytes = readFile(path);
    if (bytes.empty() || bytes.size() % (2 * sizeof(double)) != 0)
        throw std::runtime_error(path + " is not stereo 64-bit float material");
    std::vector<double> samples(bytes.size() / sizeof(double));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

int render(const std::string& pluginPath, const std::string& inputPath,
           const std::string& outputPath) {
    const std::vector<double> input = readInput(inputPath);
    const hostkit::PluginLibrary library(pluginPath);
    std::vector<char> out;
    for (const Case& c : cases()) {
        if (c.doublePrecision)
            renderCase<double>(library, c, input, out);
        else
            renderCase<float>(library, c, input, out);
    }
    writeFile(outputPath, out);
    return 0;
}

int compare(const std::string& pathA, const std::string& pathB, uint32_t frames) {
    const std::vector<char> a = readFile(pathA);
    const std::vector<char> b = readFile(pathB);
    std::size_t offset = 0;
    for (const Case& c : cases()) {
        const std::size_t sampleBytes = c.doublePrecision ? sizeof(double) : sizeof(float);
        const std::size_t caseBytes = 2 * sizeof(VstInt32) + 2 * frames * sampleBytes;
        if (offset + caseBytes > a.size() || offset + caseBytes > b.size()) {
            std::cerr << "renders end early, at case " << describe(c) << "\n";
            return 1;
        }
        if (std::memcmp(a.data() + offset, b.data() + offset, caseBytes) != 0) {
            std::size_t at = 0;
            while (a[offset + at] == b[offset + at])
                ++at;
            std::cerr << "renders differ in case " << describe(c) << ": ";
            if (at < 2 * sizeof(VstInt32)) {
                std::cerr << "the reported latency\n";
            } else {
                const std::size_t value = (at - 2 * sizeof(VstInt32)) / sampleBytes;
                std::cerr << (value < frames ? "left" : "right") << " channel, frame "
                          << value % frames << "\n";
            }
            return 1;
        }
        offset += caseBytes;
    }
    if (offset != a.size() || offset != b.size()) {
        std::cerr << "renders have extra bytes\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "generate" && argc == 4)
            return generate(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
        if (mode == "render" && argc == 5)
            return render(argv[2], argv[3], argv[4]);
        if (mode == "compare" && argc == 5)
            return compare(argv[3], argv[4], static_cast<uint32_t>(readInput(argv[2]).size() / 2));
    } catch (const std::exception& e) {
        std::cerr << "plugin_raw_render: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: plugin_raw_render generate <frames> <input.raw>\n"
                 "       plugin_raw_render render <plugin> <input.raw> <output.raw>\n"
                 "       plugin_raw_render compare <input.raw> <a.raw> <b.raw>\n";
    return 2;
}
