/*
 * Renders an audio file through a VST 2.4 effect, or only measures a file. renderFile checks the
 * input first. It then finds and instantiates the plug-in through PluginInstance, which marks
 * every call into plug-in code for the crash handler, and checks the plug-in against the options.
 * It creates the outputs as temporary files and sends the set-up dispatches. RenderLoop then
 * pushes reader frames through HostBuffers in float or double, removes the latency it reads back
 * after each block, and feeds the quantised frames to the writer, the level trace and the loudness
 * meters. finishFigures and the warnings turn those shared measurements into the RenderResult, and
 * the outputs are committed last.
 */
#include "tools/render/render.h"

#include "spl/util.h"
#include "tools/hostkit/hostkit.h"
#include "tools/render/audio_file.h"
#include "tools/render/cleanup.h"
#include "tools/render/file_system.h"
#include "tools/render/level_trace.h"
#include "tools/render/output_file.h"
#include "tools/render/parameters.h"
#include "tools/render/plot.h"
#include "tools/render/render_host.h"

#include "quenby_plugins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#ifndef QUENBY_BUILD_PLUGIN_DIR
// resolvePluginPath skips the build folder when this is empty, by testing its first character.
#define QUENBY_BUILD_PLUGIN_DIR ""
#endif
#ifndef QUENBY_INSTALLED_VST_DIR
// resolvePluginPath skips an empty installed folder; a relative one is resolved from the program's
// folder.
#define QUENBY_INSTALLED_VST_DIR ""
#endif

namespace render {

namespace {

// Mono or stereo only: the input file's channels and the plug-in's inputs and outputs are all held
// to this.
constexpr int kMaxChannels = 2;
// Frames read and written per step of an analysis.
constexpr uint32_t kAnalysisFrames = 8192;
// A latency beyond this is taken as a broken report, not as a delay.
constexpr int64_t kMaxLatencyFrames = int64_t{1} << 26;

// Every failure is a runtime_error carrying a user-facing message; renderFile adds the file name
// to messages that do not start with "cannot ".
[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

bool isFile(const std::string& path) {
    return files::checkPath(path).regular;
}

// A peak of 1.0 gives 0 dBFS and 0.5 about -6.02 dBFS; a zero peak gives minus infinity instead of
// taking the log of zero.
double toDbfs(double peak) {
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// Matches the effect's unique ID, as four characters, against the generated build table; only such
// an effect has the in-gain, ceiling and hard-limit parameters at the fixed indices used below.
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
    // The pointer arrays are filled once here, and the channel vectors are never resized
    // afterwards, so the pointers handed to the plug-in stay valid for the object's life.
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
    // Called before every process call, so samples the plug-in leaves unwritten are zero rather
    // than the previous block's.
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

// One effect instance of the plug-in, with its own host; closed on destruction.
// Every call into the plug-in is marked for the crash handler.
class PluginInstance {
public:
    // The library is loaded before the host is built, and effect_ is released first, so the effect
    // goes away while its code is still loaded.
    PluginInstance(const std::string& path, double sampleRate, uint32_t blockFrames)
        : library_(path)
        , host_(sampleRate, blockFrames) {
        const auto entry = library_.hostEntryPoint();
        if (entry == nullptr)
            fail(path + " is not a VST 2.4 plug-in (it exports no VSTPluginMain or main)");
        AEffect* record = nullptr;
        {
            // Instantiation already runs plug-in code, so it is marked for the crash handler as
            // well.
            cleanup::PluginCall call;
            record = host_.instantiate(entry);
        }
        if (record == nullptr)
            fail(path + " made no effect instance");
        // A record without the magic number or a dispatcher is rejected before hostkit::Effect
        // ever wraps it.
        if (record->magic != kEffectMagic || record->dispatcher == nullptr)
            fail(path + " is not a VST 2.4 plug-in (its effect record is not valid)");
        effect_ = std::make_unique<hostkit::Effect>(record);
    }
    // The reset happens in the destructor body, under a PluginCall, so the teardown is marked and
    // finishes before host_ and library_ are destroyed.
    ~PluginInstance() {
        cleanup::PluginCall call;
        effect_.reset();
    }
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const AEffect& record() const { return *effect_->aeffect(); }
    RenderHost& host() { return host_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) {
        cleanup::PluginCall call;
        return effect_->dispatch(opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode) {
        cleanup::PluginCall call;
        return effect_->text(opcode);
    }
    void setParameter(VstInt32 index, float value) {
        cleanup::PluginCall call;
        effect_->setParameter(index, value);
    }
    float getParameter(VstInt32 index) {
        cleanup::PluginCall call;
        return effect_->getParameter(index);
    }
    void process(float** inputs, float** outputs, VstInt32 frames) {
        cleanup::PluginCall call;
        effect_->processReplacing(inputs, outputs, frames);
    }
    void process(double** inputs, double** outputs, VstInt32 frames) {
        cleanup::PluginCall call;
        effect_->processDoubleReplacing(inputs, outputs, frames);
    }
    // The latency the plug-in reports now (never below 0).
    int64_t latency() const { return std::max<VstInt32>(0, record().initialDelay); }

private:
    hostkit::PluginLibrary library_;
    RenderHost host_;
    std::unique_ptr<hostkit::Effect> effect_;
};

// 1 gives "1 frame"; 0 or 2 gives "0 frames" or "2 frames".
std::string framesText(uint64_t frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

// Runs the stream through the plug-in in one precision; see render.h.
struct RenderLoop {
    const Options& options;
    AudioReader& reader;
    AudioWriter& writer;
    PluginInstance& plugin;
    LevelTrace& trace;
    LoudnessMeter& inputLoudness;
    LoudnessMeter& outputLoudness;
    Quantiser& quantiser;
    // May be null; when set, it is advanced after each block by the output frames written since
    // the last report.
    WorkCounter* work;
    // Collects the input's non-finite count, the latency warnings and the final latency.
    RenderResult& result;

    // Sample is float or double, which picks the matching process overload and host buffer type.
    template <typename Sample>
    void run() {
        const AEffect& record = plugin.record();
        const uint32_t block = options.blockFrames;
        const uint32_t fileChannels = reader.format().channels;
        const int inputs = record.numInputs;
        const int outputs = record.numOutputs;
        const uint64_t numFrames = reader.frames();
        // kPreRollFrames is rounded up to whole blocks: a 512-frame block keeps 8192, while a
        // 3000-frame block gives 9000.
        const uint64_t preRoll = (kPreRollFrames + block - 1) / block * block;
        HostBuffers<Sample> host(inputs, outputs, block);
        // Both buffers are interleaved: in uses the file's channel count, out uses the plug-in's
        // output count.
        std::vector<double> in(std::size_t{block} * fileChannels);
        std::vector<double> out(std::size_t{block} * static_cast<uint32_t>(outputs));
        // outFrames counts the frames waiting in out; next counts the frames emitted so far, which
        // is also the next file frame to be written.
        uint32_t outFrames = 0;
        uint64_t next = 0; // the next file frame to write
        // missing counts the file frames replaced by silence; reported is the value of next last
        // added to work.
        uint64_t missing = 0, reported = 0;
        int64_t latency = plugin.latency();
        int64_t lastLatency = latency;
        // Writes the waiting frames and feeds them to the output meter; it runs whenever a block
        // of output fills, and once more after the loop.
        const auto flush = [&] {
            if (outFrames == 0)
                return;
            writer.write(out.data(), outFrames);
            outputLoudness.add(out.data(), outFrames);
            outFrames = 0;
        };
        // The trace and the meter receive quantised values, so they measure what is stored; a null
        // frame emits silence. Every call advances next by one.
        const auto emit = [&](const double* frame) {
            for (int c = 0; c < outputs; ++c) {
                const double stored = quantiser(frame != nullptr ? frame[c] : 0.0);
                out[std::size_t{outFrames} * outputs + c] = stored;
                trace.addOutput(next, stored);
            }
            ++next;
            if (++outFrames == block)
                flush();
        };

        std::vector<double> frame(static_cast<std::size_t>(outputs));
        // first is the stream frame at the start of the block. The loop stops once next reaches
        // numFrames, so the output has exactly the input's length.
        for (uint64_t first = 0; next < numFrames; first += block) {
            // Input: pre-roll silence, the file's frames, then silence.
            const uint64_t fileFirst = first >= preRoll ? first - preRoll : numFrames;
            const uint32_t fileFrames =
                fileFirst < numFrames
                    ? static_cast<uint32_t>(std::min<uint64_t>(block, numFrames - fileFirst))
                    : 0;
            if (fileFrames > 0) {
                // Reads are sequential: each block reads the frames that follow the previous read,
                // which always match fileFirst.
                reader.read(in.data(), fileFrames);
                inputLoudness.add(in.data(), fileFrames);
                for (uint32_t p = 0; p < fileFrames; ++p) {
                    for (uint32_t c = 0; c < fileChannels; ++c) {
                        const double value = in[std::size_t{p} * fileChannels + c];
                        trace.addInput(fileFirst + p, value);
                        result.input.nonFiniteSamples += !std::isfinite(value);
                    }
                    // Plug-in input c takes file channel c, or the file's last channel when the
                    // file has fewer channels; a mono file therefore feeds both inputs of a stereo
                    // plug-in.
                    for (int c = 0; c < inputs; ++c)
                        host.input(c)[p] = static_cast<Sample>(
                            in[std::size_t{p} * fileChannels +
                               std::min<uint32_t>(static_cast<uint32_t>(c), fileChannels - 1)]);
                }
            }
            // The block's tail beyond the file frames is zero. This covers the pre-roll blocks,
            // the file's last partial block and the silence after it.
            for (int c = 0; c < inputs; ++c)
                std::fill(host.input(c) + fileFrames, host.input(c) + block, Sample(0));
            host.clearOutputs();
            plugin.process(host.inputPointers(), host.outputPointers(),
                           static_cast<VstInt32>(block));
            // The latency is reread after every call whether or not the plug-in said
            // audioMasterIOChanged; taking the flag here only resets it.
            plugin.host().takeIoChanged();
            latency = plugin.latency();
            if (latency > kMaxLatencyFrames)
                fail(result.pluginPath + " reports a latency of " + std::to_string(latency) +
                     " frames, which cannot be right");
            // A change made before any output frame has been emitted raises no warning, so a late
            // report during the pre-roll settles silently.
            if (latency != lastLatency && next > 0)
                result.warnings.push_back("the plug-in's latency changed from " +
                                          framesText(lastLatency) + " to " + framesText(latency) +
                                          " at output frame " + std::to_string(next) +
                                          "; the output was realigned");
            lastLatency = latency;

            // Output frame first + p carries stream frame first + p - latency.
            for (uint32_t p = 0; p < block && next < numFrames; ++p) {
                // Example: latency 100 and preRoll 8192. At first 8192 and p 0, the stream frame
                // is 8092 and the file frame is -100, so it is skipped; p 100 carries file frame
                // 0.
                const int64_t streamFrame = static_cast<int64_t>(first + p) - latency;
                const int64_t fileFrame = streamFrame - static_cast<int64_t>(preRoll);
                // Frames from the pre-roll (negative) or already written are dropped; this
                // discards the frames a plug-in inserts when its latency grows.
                if (fileFrame < static_cast<int64_t>(next))
                    continue;
                // A file frame beyond next means the latency shrank. The file frames no output
                // carries are written as silence and counted.
                while (static_cast<int64_t>(next) < fileFrame && next < numFrames) {
                    emit(nullptr);
                    ++missing;
                }
                if (next >= numFrames)
                    break;
                for (int c = 0; c < outputs; ++c)
                    frame[static_cast<std::size_t>(c)] = static_cast<double>(host.output(c)[p]);
                emit(frame.data());
            }
            if (work != nullptr) {
                work->done += next - reported;
                reported = next;
            }
            // If the output never catches up, for instance because the latency keeps growing, the
            // render gives up after the pre-roll, the file and the largest accepted latency have
            // all passed.
            if (first > preRoll + numFrames + static_cast<uint64_t>(kMaxLatencyFrames))
                fail(result.pluginPath + " never delivered the end of the file");
        }
        // Writes the last partial block of output.
        flush();
        // The latency in effect for the final block; it was checked against kMaxLatencyFrames, so
        // it fits in 32 bits.
        result.latencyFrames = static_cast<uint32_t>(latency);
        if (missing > 0)
            result.warnings.push_back(framesText(missing) +
                                      " of the input never came out of the plug-in (its "
                                      "latency shrank); they are silent in the output");
    }
};

// Sets up the plug-in instance, checking what the command line asks of it.
void checkPlugin(const Options& options, const std::string& pluginPath, const AEffect& record,
                 const AudioFormat& input, bool doublePrecision) {
    // Instruments are refused first, before any channel check.
    if ((record.flags & effFlagsIsSynth) != 0)
        fail(pluginPath + " is an instrument, not an effect");
    if (record.numInputs < 1 || record.numInputs > kMaxChannels || record.numOutputs < 1 ||
        record.numOutputs > kMaxChannels)
        fail("wrong channel count: " + pluginPath + " has " + std::to_string(record.numInputs) +
             " inputs and " + std::to_string(record.numOutputs) +
             " outputs; effects with one or two of each are rendered");
    // A stereo file needs two inputs; a mono file may feed one input or two.
    if (static_cast<int>(input.channels) > record.numInputs)
        fail("wrong channel count: the input is stereo but " + pluginPath + " has one input");
    // The chosen precision needs both the capability flag and the function pointer.
    if (doublePrecision
            ? (record.flags & effFlagsCanDoubleReplacing) == 0 ||
                  record.processDoubleReplacing == nullptr
            : (record.flags & effFlagsCanReplacing) == 0 || record.processReplacing == nullptr)
        fail(pluginPath + " cannot process in " + (doublePrecision ? "double" : "single") +
             " precision");
    // A mismatch between these options and the plug-in is a usage error, not a render failure, so
    // it throws UsageError.
    if (options.setsOwnParameters() && !isOwnEffect(record))
        throw UsageError("--in-gain, --ceiling and --hard-limit set the Quenby Limiter's "
                         "parameters; " +
                         pluginPath + " is another effect (use --param INDEX=VALUE)");
    // Indices count from zero, so an index equal to numParams is already out of range.
    for (const ParameterSetting& setting : options.parameters)
        if (setting.index >= record.numParams)
            throw UsageError("--param " + std::to_string(setting.index) + ": " + pluginPath +
                             " has " + std::to_string(record.numParams) + " parameters");
}

// Converts the trace peaks to dBFS and copies the meter results and the quantiser's counts into
// the result; trace.finish must have run first.
void finishFigures(RenderResult& result, const LevelTrace& trace, const LoudnessMeter& input,
                   const LoudnessMeter& output, const Quantiser* quantiser) {
    result.input.peakDbfs = toDbfs(trace.inputPeak());
    result.input.loudness = input.result();
    result.output.peakDbfs = toDbfs(trace.outputPeak());
    result.output.loudness = output.result();
    result.largestReductionDb = trace.largestReductionDb();
    if (quantiser != nullptr) {
        result.clippedSamples = quantiser->clipped;
        result.output.nonFiniteSamples = quantiser->nonFinite;
        // Only float output stores non-finite samples as they came, so only then is the stored
        // peak meaningless and reported as NaN.
        if (quantiser->nonFinite > 0 && quantiser->isFloat)
            result.output.peakDbfs = std::numeric_limits<double>::quiet_NaN();
    }
}

// When the reader reports a declared frame count, the warning names it beside the count the file
// holds; only frames() is rendered.
void warnAboutInput(RenderResult& result, const AudioReader& reader) {
    if (reader.declaredFrames())
        result.warnings.push_back(result.inputPath + " declares " +
                                  framesText(*reader.declaredFrames()) + " but holds " +
                                  framesText(reader.frames()) + "; only those are rendered");
}

} // namespace

// An explicit --plugin must name a regular file and is used without any search.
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
    // Within the build table, the shortest block marks the low-latency build and the longest marks
    // the standard one.
    const quenby_build::PluginBuild& build =
        options.lowLatency ? *std::min_element(std::begin(builds), std::end(builds), shorter)
                           : *std::max_element(std::begin(builds), std::end(builds), shorter);
    const std::string name = std::string(build.target) + files::libraryExtension();
    // Search order: QUENBY_PLUGIN_DIR, the installed folder, the build folder, then ~/.vst. The
    // first folder that holds the file wins.
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("QUENBY_PLUGIN_DIR"))
        folders.emplace_back(dir);
    // An installed program finds the plug-ins installed beside it (bin/ and lib/vst/).
    const std::string installed = QUENBY_INSTALLED_VST_DIR;
    const std::string program = files::programFolder();
    // An absolute install folder is used as given. A relative one is joined to the program's
    // folder: program folder /usr/bin and lib/vst give /usr/bin/../lib/vst.
    if (!installed.empty() && installed[0] == '/')
        folders.push_back(installed);
    else if (!installed.empty() && !program.empty())
        folders.push_back(program + "/../" + installed);
    if (*QUENBY_BUILD_PLUGIN_DIR != '\0')
        folders.emplace_back(QUENBY_BUILD_PLUGIN_DIR);
    if (const char* home = std::getenv("HOME"))
        folders.push_back(std::string(home) + "/.vst");
    // Collects the folders searched, comma-separated, for the error message.
    std::string looked;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + name;
        if (isFile(path))
            return path;
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    fail("cannot find " + name + " (looked in " + looked + "); build it or pass --plugin");
}

RenderResult renderFile(const Options& options, const FileJob& job, WorkCounter* work) {
    RenderResult result;
    result.inputPath = job.inputPath;
    result.outputPath = job.outputPath;
    result.plotPath = job.plotPath;
    // Marks the result as a render, as opposed to the measurement analyzeFile produces.
    result.rendered = true;

    // The input, validated before anything else happens.
    const std::unique_ptr<AudioReader> reader = openAudioReader(job.inputPath);
    const AudioFormat& inputFormat = reader->format();
    if (inputFormat.channels > kMaxChannels)
        fail("wrong channel count: " + job.inputPath + " has " +
             std::to_string(inputFormat.channels) + " channels; mono or stereo is rendered");
    // Both paths are compared after links are followed, so a plot path that reaches the output
    // through a link is also caught.
    if (!job.plotPath.empty() &&
        files::followLinks(job.plotPath) == files::followLinks(job.outputPath))
        throw UsageError("the plot and the output are both " + job.outputPath);

    // The plug-in: a VST 2.4 effect with one or two inputs and outputs.
    const std::string pluginPath = resolvePluginPath(options);
    result.pluginPath = pluginPath;
    // The host gets the sample rate and block size before instantiation, so callbacks made while
    // the entry point runs can already answer them.
    PluginInstance plugin(pluginPath, inputFormat.sampleRate, options.blockFrames);
    const AEffect& record = plugin.record();
    const bool canDouble = (record.flags & effFlagsCanDoubleReplacing) != 0 &&
                           record.processDoubleReplacing != nullptr;
    // Single precision cannot carry 32-bit integer samples unchanged.
    const bool doublePrecision = options.doublePrecision.value_or(
        canDouble && !inputFormat.isFloat && inputFormat.bytesPerSample == 4);
    checkPlugin(options, pluginPath, record, inputFormat, doublePrecision);
    const bool own = isOwnEffect(record);

    const AudioFormat outputFormat =
        outputFormatFor(inputFormat, job.outputPath, options.outputFormat,
                        static_cast<uint32_t>(record.numOutputs));

    // Every output exists (as a temporary file) before any audio is processed.
    OutputFile output(job.outputPath, {job.inputPath});
    std::unique_ptr<OutputFile> plotOutput;
    if (!job.plotPath.empty())
        plotOutput =
            std::make_unique<OutputFile>(job.plotPath, std::vector<std::string>{job.inputPath});

    // This follows the set-up order in render.h: parameters are set after effOpen and before the
    // sample rate and block size.
    plugin.dispatch(effOpen);
    if (options.inGainDb)
        plugin.setParameter(kInGainIndex, inGainNormalised(*options.inGainDb));
    if (options.ceilingDb)
        plugin.setParameter(kCeilingIndex, ceilingNormalised(*options.ceilingDb));
    if (options.hardLimit)
        plugin.setParameter(kHardLimitIndex, 1.0f);
    for (const ParameterSetting& setting : options.parameters)
        plugin.setParameter(setting.index, setting.normalised);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(inputFormat.sampleRate));
    plugin.dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(options.blockFrames));
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.dispatch(effStartProcess);

    result.effectName = plugin.text(effGetEffectName);
    result.uniqueId = hostkit::fourCharText(record.uniqueID);
    // This is the latency before any processing; RenderLoop may see a different one later.
    result.setUpLatency = static_cast<uint32_t>(plugin.latency());
    result.blockFrames = options.blockFrames;
    result.doublePrecision = doublePrecision;
    result.numFrames = reader->frames();
    result.sampleRate = inputFormat.sampleRate;
    result.input.description = inputFormat.description();
    warnAboutInput(result, *reader);
    // The in-gain is read back after the parameters are set, so the plug-in's own default counts
    // too; effects not in the build table get unity.
    const double referenceGain =
        own ? spl::decibelsToGain(inGainDbForNormalised(plugin.getParameter(kInGainIndex))) : 1.0;
    LevelTrace trace(result.numFrames, referenceGain);
    LoudnessMeter inputLoudness(inputFormat.channels, inputFormat.sampleRate);
    LoudnessMeter outputLoudness(outputFormat.channels, outputFormat.sampleRate);
    Quantiser quantiser(outputFormat);

    const auto started = std::chrono::steady_clock::now();
    {
        // The writer writes to the temporary path and lives only inside this scope, so it is
        // closed before processing stops.
        const std::unique_ptr<AudioWriter> writer =
            openAudioWriter(output.temporaryPath(), job.outputPath, outputFormat, result.numFrames);
        result.output.description = writer->format().description();
        RenderLoop loop{options,       *reader,        *writer,   plugin, trace,
                        inputLoudness, outputLoudness, quantiser, work,   result};
        try {
            if (doublePrecision)
                loop.run<double>();
            else
                loop.run<float>();
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // rfind at position 0 tests for a prefix; messages that already start with "cannot "
            // are rethrown as they are, and all others get the input path.
            if (message.rfind("cannot ", 0) == 0)
                throw;
            fail("cannot render " + job.inputPath + ": " + message);
        }
        writer->close();
    }
    // This is reached only after a successful render; after a failure the exception leaves, and
    // PluginInstance's destructor handles the teardown.
    plugin.dispatch(effStopProcess);
    plugin.dispatch(effMainsChanged, 0, 0);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Must run before finishFigures reads the peaks and the reduction.
    trace.finish();
    finishFigures(result, trace, inputLoudness, outputLoudness, &quantiser);
    if (result.clippedSamples > 0)
        result.warnings.push_back(
            std::to_string(result.clippedSamples) + " samples were clipped to full scale in the " +
            std::to_string(outputFormat.bytesPerSample * 8) + "-bit integer output");
    if (result.output.nonFiniteSamples > 0)
        result.warnings.push_back(std::to_string(result.output.nonFiniteSamples) +
                                  " output samples were not finite (NaN or infinity)" +
                                  (outputFormat.isFloat
                                       ? "; they are stored as they came"
                                       : "; they are stored as silence or full scale"));
    if (result.input.nonFiniteSamples > 0)
        result.warnings.push_back(std::to_string(result.input.nonFiniteSamples) +
                                  " input samples are not finite (NaN or infinity)");
    result.seconds = elapsed;
    // Example: 480000 frames at 48000 Hz rendered in 2 s give a factor of 5.
    result.realTimeFactor =
        elapsed > 0 ? static_cast<double>(result.numFrames) / result.sampleRate / elapsed : 0;

    if (plotOutput) {
        PlotLabels labels;
        labels.sampleRate = result.sampleRate;
        labels.caption = result.effectName;
        // Only the effects in the build table have known gain and ceiling parameters, so only
        // their caption and ceiling line are added.
        if (own) {
            const double inGainDb = inGainDbForNormalised(plugin.getParameter(kInGainIndex));
            const double ceilingDb = ceilingDbForNormalised(plugin.getParameter(kCeilingIndex));
            labels.ceilingDb = ceilingDb;
            char text[96];
            // snprintf truncates to 95 characters plus the terminator if the text were longer.
            std::snprintf(text, sizeof text, ": input gain %.1f dB, ceiling %.1f dB%s", inGainDb,
                          ceilingDb,
                          plugin.getParameter(kHardLimitIndex) >= 0.5f ? ", hard limit" : "");
            labels.caption += text;
        }
        writePlot(*plotOutput, trace, labels);
        // The plot is committed before the audio, and each one only after everything above has
        // succeeded.
        plotOutput->commit();
    }
    output.commit();
    return result;
}

// Measures a file without any plug-in: same trace, loudness and non-finite counts as the input
// side of a render.
RenderResult analyzeFile(const std::string& path, WorkCounter* work) {
    RenderResult result;
    result.inputPath = path;
    const std::unique_ptr<AudioReader> reader = openAudioReader(path);
    const AudioFormat& format = reader->format();
    result.numFrames = reader->frames();
    result.sampleRate = format.sampleRate;
    result.input.description = format.description();
    warnAboutInput(result, *reader);
    LevelTrace trace(result.numFrames, 1.0);
    LoudnessMeter loudness(format.channels, format.sampleRate);
    std::vector<double> samples(std::size_t{kAnalysisFrames} * format.channels);
    const auto started = std::chrono::steady_clock::now();
    // Reads whole blocks of kAnalysisFrames; the last block takes the remainder, e.g. 20000 frames
    // read as 8192, 8192 and 3616.
    for (uint64_t first = 0; first < result.numFrames; first += kAnalysisFrames) {
        const auto frames =
            static_cast<uint32_t>(std::min<uint64_t>(kAnalysisFrames, result.numFrames - first));
        try {
            reader->read(samples.data(), frames);
        } catch (const std::runtime_error& error) {
            // Adds the path to read errors so the one-line message names the file.
            fail("cannot read " + path + ": " + error.what());
        }
        loudness.add(samples.data(), frames);
        for (uint32_t p = 0; p < frames; ++p)
            for (uint32_t c = 0; c < format.channels; ++c) {
                const double value = samples[std::size_t{p} * format.channels + c];
                trace.addInput(first + p, value);
                result.input.nonFiniteSamples += !std::isfinite(value);
            }
        if (work != nullptr)
            work->done += frames;
    }
    trace.finish();
    result.input.peakDbfs = toDbfs(trace.inputPeak());
    result.input.loudness = loudness.result();
    if (result.input.nonFiniteSamples > 0)
        result.warnings.push_back(std::to_string(result.input.nonFiniteSamples) +
                                  " samples are not finite (NaN or infinity)");
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace render
