#include "tools/render/render.h"

#include "spl/riff.h"
#include "spl/util.h"
#include "tools/hostkit/hostkit.h"
#include "tools/render/level_trace.h"
#include "tools/render/output_file.h"
#include "tools/render/parameters.h"
#include "tools/render/plot.h"
#include "tools/render/progress.h"

#include "quenby_plugins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

#ifndef QUENBY_BUILD_PLUGIN_DIR
#define QUENBY_BUILD_PLUGIN_DIR ""
#endif

namespace render {

namespace {

constexpr int kMaxChannels = 2;

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

bool isFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The library's runtime errors end in " (at unit, N) "; users get the text and
// the place, without the trailing blank.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

double toDbfs(double peak) {
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

bool isOwnEffect(const AEffect& record) {
    for (const quenby_build::PluginBuild& build : quenby_build::kPlugins)
        if (hostkit::fourCharText(record.uniqueID) == build.uniqueId)
            return true;
    return false;
}

// The host's audio buffers of one precision: a block of `frames` frames per channel.
template <typename Sample>
class HostBuffers {
public:
    HostBuffers(int inputs, int outputs, uint32_t frames)
        : inputs_(inputs, std::vector<Sample>(frames))
        , outputs_(outputs, std::vector<Sample>(frames)) {
        for (auto& channel : inputs_)
            inputPointers_.push_back(channel.data());
        for (auto& channel : outputs_)
            outputPointers_.push_back(channel.data());
    }
    Sample* input(int c) { return inputs_[c].data(); }
    const Sample* output(int c) const { return outputs_[c].data(); }
    void clearOutputs() {
        for (auto& channel : outputs_)
            std::fill(channel.begin(), channel.end(), Sample(0));
    }
    Sample** inputPointers() { return inputPointers_.data(); }
    Sample** outputPointers() { return outputPointers_.data(); }

private:
    std::vector<std::vector<Sample>> inputs_;
    std::vector<std::vector<Sample>> outputs_;
    std::vector<Sample*> inputPointers_;
    std::vector<Sample*> outputPointers_;
};

struct Render {
    const Options& options;
    spl::RiffReader& reader;
    spl::RiffWriter& writer;
    hostkit::Effect& effect;
    LevelTrace& trace;
    uint32_t latency;

    // Runs the whole stream through the effect in one precision.
    template <typename Sample>
    void run() {
        const AEffect& record = *effect.aeffect();
        const uint32_t block = options.blockFrames;
        const uint32_t fileChannels = reader.getInfo()._numChannels;
        const int inputs = record.numInputs;
        const int outputs = record.numOutputs;
        const uint64_t numFrames = reader.getLength();
        const uint64_t total = numFrames + latency;
        HostBuffers<Sample> host(inputs, outputs, block);
        spl::DefaultClip in(0, fileChannels);
        spl::DefaultClip out(0, static_cast<uint32_t>(outputs));
        in.reserve(block);
        out.reserve(block);
        ProgressBar progress(options.progress,
                             static_cast<double>(numFrames) / reader.getInfo()._numSamplePerSec);

        for (uint64_t first = 0; first < total; first += block) {
            // Input: file frames while there are any, silence after them.
            const uint64_t fileFrames =
                first < numFrames ? std::min<uint64_t>(block, numFrames - first) : 0;
            if (fileFrames > 0) {
                reader.read(in, static_cast<uint32_t>(fileFrames));
                const double* samples = in.readFrames(0, 0, static_cast<uint32_t>(fileFrames));
                for (uint32_t p = 0; p < fileFrames; ++p) {
                    for (uint32_t c = 0; c < fileChannels; ++c)
                        trace.addInput(first + p, samples[p * fileChannels + c]);
                    for (int c = 0; c < inputs; ++c)
                        host.input(c)[p] = static_cast<Sample>(
                            samples[p * fileChannels + std::min<uint32_t>(c, fileChannels - 1)]);
                }
            }
            for (int c = 0; c < inputs; ++c)
                std::fill(host.input(c) + fileFrames, host.input(c) + block, Sample(0));
            host.clearOutputs();
            process(host.inputPointers(), host.outputPointers(), static_cast<VstInt32>(block));

            // Output: frames from `latency` on, up to the input's length.
            const uint64_t keepFrom = std::max<uint64_t>(first, latency);
            const uint64_t keepTo = std::min<uint64_t>(first + block, total);
            if (keepFrom < keepTo) {
                const auto count = static_cast<uint32_t>(keepTo - keepFrom);
                out.setLength(count);
                double* samples = out.writeFrames(0, 0, count);
                for (uint32_t p = 0; p < count; ++p) {
                    const uint64_t inBlock = keepFrom - first + p;
                    for (int c = 0; c < outputs; ++c) {
                        const double value = static_cast<double>(host.output(c)[inBlock]);
                        samples[p * outputs + c] = value;
                        trace.addOutput(keepFrom - latency + p, value);
                    }
                }
                writer.write(out);
            }
            progress.update(static_cast<double>(std::min(first + block, total)) /
                            static_cast<double>(std::max<uint64_t>(total, 1)));
        }
        progress.finish();
    }

    void process(float** inputs, float** outputs, VstInt32 frames) {
        effect.processReplacing(inputs, outputs, frames);
    }
    void process(double** inputs, double** outputs, VstInt32 frames) {
        effect.processDoubleReplacing(inputs, outputs, frames);
    }
};

spl::RiffWaveInfo outputInfo(const Options& options, const spl::RiffWaveInfo& input,
                             uint32_t channels) {
    spl::RiffWaveInfo info = input;
    if (options.outputFormat) {
        info._formatId = options.outputFormat->formatId;
        info._numBytesPerSample = options.outputFormat->bytesPerSample;
    }
    info._numChannels = channels;
    return info;
}

} // namespace

std::string resolvePluginPath(const Options& options) {
    if (!options.pluginPath.empty()) {
        if (!isFile(options.pluginPath))
            fail("cannot load " + options.pluginPath + ": no such file");
        return options.pluginPath;
    }
    // The low-latency build is the one with the shorter block.
    const auto& builds = quenby_build::kPlugins;
    const auto shorter = [](const quenby_build::PluginBuild& a,
                            const quenby_build::PluginBuild& b) {
        return a.blockLength < b.blockLength;
    };
    const quenby_build::PluginBuild& build =
        options.lowLatency ? *std::min_element(std::begin(builds), std::end(builds), shorter)
                           : *std::max_element(std::begin(builds), std::end(builds), shorter);
    const std::string name = std::string(build.target) + ".so";
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("QUENBY_PLUGIN_DIR"))
        folders.emplace_back(dir);
    if (*QUENBY_BUILD_PLUGIN_DIR != '\0')
        folders.emplace_back(QUENBY_BUILD_PLUGIN_DIR);
    if (const char* home = std::getenv("HOME"))
        folders.push_back(std::string(home) + "/.vst");
    std::string looked;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + name;
        if (isFile(path))
            return path;
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    fail("cannot find " + name + " (looked in " + looked + "); build it or pass --plugin");
}

RenderSummary renderFile(const Options& options) {
    RenderSummary summary;

    // The input, validated before anything else happens.
    if (!isFile(options.inputPath))
        fail("cannot read " + options.inputPath + ": no such file");
    std::unique_ptr<spl::RiffReader> reader;
    try {
        reader = std::make_unique<spl::RiffReader>(options.inputPath);
    } catch (const std::runtime_error& error) {
        fail("cannot read " + options.inputPath + ": " + trimmed(error.what()));
    }
    const spl::RiffWaveInfo& inputInfo = reader->getInfo();
    if (inputInfo._numChannels > kMaxChannels)
        fail("wrong channel count: " + options.inputPath + " has " +
             std::to_string(inputInfo._numChannels) + " channels; mono or stereo is rendered");

    // The plug-in: a VST 2.4 effect with one or two inputs and outputs.
    const std::string pluginPath = resolvePluginPath(options);
    hostkit::PluginLibrary library(pluginPath);
    const hostkit::PluginLibrary::EntryPoint entry = library.hostEntryPoint();
    if (entry == nullptr)
        fail(pluginPath + " is not a VST 2.4 plug-in (it exports no VSTPluginMain or main)");
    hostkit::Host host;
    AEffect* record = host.instantiate(entry);
    if (record == nullptr)
        fail(pluginPath + " made no effect instance");
    if (record->magic != kEffectMagic || record->dispatcher == nullptr)
        fail(pluginPath + " is not a VST 2.4 plug-in (its effect record is not valid)");
    hostkit::Effect effect(record);
    if ((record->flags & effFlagsIsSynth) != 0)
        fail(pluginPath + " is an instrument, not an effect");
    if (record->numInputs < 1 || record->numInputs > kMaxChannels || record->numOutputs < 1 ||
        record->numOutputs > kMaxChannels)
        fail("wrong channel count: " + pluginPath + " has " + std::to_string(record->numInputs) +
             " inputs and " + std::to_string(record->numOutputs) +
             " outputs; effects with one or two of each are rendered");
    if (static_cast<int>(inputInfo._numChannels) > record->numInputs)
        fail("wrong channel count: " + options.inputPath + " is stereo but " + pluginPath +
             " has one input");
    if (options.doublePrecision
            ? (record->flags & effFlagsCanDoubleReplacing) == 0 ||
                  record->processDoubleReplacing == nullptr
            : (record->flags & effFlagsCanReplacing) == 0 || record->processReplacing == nullptr)
        fail(pluginPath + " cannot process in " + (options.doublePrecision ? "double" : "single") +
             " precision");
    const bool own = isOwnEffect(*record);
    if (options.setsOwnParameters() && !own)
        fail("--in-gain, --ceiling and --hard-limit set the Quenby Limiter's parameters; " +
             pluginPath + " is another effect (use --param INDEX=VALUE)");
    for (const ParameterSetting& setting : options.parameters)
        if (setting.index >= record->numParams)
            fail("--param " + std::to_string(setting.index) + ": " + pluginPath + " has " +
                 std::to_string(record->numParams) + " parameters");

    // Both outputs exist (as temporary files) before any audio is processed.
    OutputFile output(options.outputPath);
    std::unique_ptr<OutputFile> plotOutput;
    if (!options.plotPath.empty())
        plotOutput = std::make_unique<OutputFile>(options.plotPath);

    effect.dispatch(effOpen);
    if (options.inGainDb)
        effect.setParameter(kInGainIndex, inGainNormalised(*options.inGainDb));
    if (options.ceilingDb)
        effect.setParameter(kCeilingIndex, ceilingNormalised(*options.ceilingDb));
    if (options.hardLimit)
        effect.setParameter(kHardLimitIndex, 1.0f);
    for (const ParameterSetting& setting : options.parameters)
        effect.setParameter(setting.index, setting.normalised);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr,
                    static_cast<float>(inputInfo._numSamplePerSec));
    effect.dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(options.blockFrames));
    effect.dispatch(effMainsChanged, 0, 1);
    effect.dispatch(effStartProcess);
    const uint32_t latency = static_cast<uint32_t>(std::max<VstInt32>(0, record->initialDelay));

    summary.effectName = effect.text(effGetEffectName);
    summary.uniqueId = hostkit::fourCharText(record->uniqueID);
    summary.latencyFrames = latency;
    summary.numFrames = reader->getLength();
    summary.sampleRate = inputInfo._numSamplePerSec;
    summary.inputDescription = inputInfo.getDescription();
    const double referenceGain =
        own ? spl::decibelsToGain(inGainDbForNormalised(effect.getParameter(kInGainIndex))) : 1.0;
    LevelTrace trace(summary.numFrames, referenceGain);

    const spl::RiffWaveInfo writtenInfo =
        outputInfo(options, inputInfo, static_cast<uint32_t>(record->numOutputs));
    summary.outputDescription = writtenInfo.getDescription();
    const auto started = std::chrono::steady_clock::now();
    try {
        spl::RiffWriter writer(output.temporaryPath(), writtenInfo);
        Render job{options, *reader, writer, effect, trace, latency};
        if (options.doublePrecision)
            job.run<double>();
        else
            job.run<float>();
        writer.close();
    } catch (const std::runtime_error& error) {
        fail("cannot render " + options.inputPath + " to " + options.outputPath + ": " +
             trimmed(error.what()));
    }
    effect.dispatch(effStopProcess);
    effect.dispatch(effMainsChanged, 0, 0);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    trace.finish();
    summary.inputPeakDb = toDbfs(trace.inputPeak());
    summary.outputPeakDb = toDbfs(trace.outputPeak());
    summary.largestReductionDb = trace.largestReductionDb();
    summary.seconds = elapsed;
    summary.realTimeFactor =
        elapsed > 0 ? static_cast<double>(summary.numFrames) / summary.sampleRate / elapsed : 0;

    if (plotOutput) {
        PlotLabels labels;
        labels.sampleRate = summary.sampleRate;
        labels.caption = summary.effectName;
        if (own) {
            const double inGainDb = inGainDbForNormalised(effect.getParameter(kInGainIndex));
            const double ceilingDb = ceilingDbForNormalised(effect.getParameter(kCeilingIndex));
            labels.ceilingDb = ceilingDb;
            char text[96];
            std::snprintf(text, sizeof text, ": IN-GAIN %.1f DB, CEILING %.1f DB%s", inGainDb,
                          ceilingDb,
                          effect.getParameter(kHardLimitIndex) >= 0.5f ? ", HARD LIMIT" : "");
            labels.caption += text;
        }
        writePlot(*plotOutput, trace, labels);
        plotOutput->commit();
    }
    output.commit();
    return summary;
}

} // namespace render
