// plugin-bench: times whole VST 2.4 plug-ins, loaded through their entry point,
// on the same audio in the same run.
//
// Every plug-in processes one deterministic 44.1 kHz stereo music-like signal
// with peaks above 0 dBFS through processReplacing, in host blocks of each
// size asked for. The plug-ins take turns (A, B, C, A, B, C, ...) so that drift
// of a shared machine hits all of them alike; the figure quoted is the median
// over the rounds. After warm-up, one more pass counts the heap allocations
// made inside processReplacing (the program links the allocation probe, so
// allocations of plug-ins with their own C++ runtime count too).
//
// Usage: plugin-bench [--blocks 64,512,4096] [--seconds S] [--rounds R] NAME=PLUGIN.so ...
#include "tools/hostkit/hostkit.h"
#include "tools/mallocprobe/mallocprobe.h"
#include "tools/testsignal/musiclike.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kSampleRate = 44100.0;

struct Options {
    std::vector<int> blockSizes{64, 512, 4096};
    double seconds = 10.0;
    int rounds = 7;
    std::vector<std::pair<std::string, std::string>> plugins; // name, path
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "plugin-bench: %s\n", message);
    std::fprintf(stderr, "usage: plugin-bench [--blocks 64,512,4096] [--seconds S] [--rounds R] "
                         "NAME=PLUGIN.so ...\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(("missing value after " + argument).c_str());
            return argv[++i];
        };
        if (argument == "--blocks") {
            options.blockSizes.clear();
            const std::string list = value();
            for (std::size_t start = 0; start < list.size();) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const int size = std::atoi(list.substr(start, comma - start).c_str());
                if (size < 1 || size > 65536)
                    usage("block sizes must be 1 to 65536 frames");
                options.blockSizes.push_back(size);
                start = comma + 1;
            }
        } else if (argument == "--seconds") {
            options.seconds = std::atof(value().c_str());
            if (!(options.seconds > 0.0 && options.seconds <= 600.0))
                usage("--seconds must be in (0, 600]");
        } else if (argument == "--rounds") {
            options.rounds = std::atoi(value().c_str());
            if (options.rounds < 1 || options.rounds > 1000)
                usage("--rounds must be 1 to 1000");
        } else {
            const std::size_t equals = argument.find('=');
            if (equals == std::string::npos || equals == 0)
                usage(("expected NAME=PLUGIN.so, got " + argument).c_str());
            options.plugins.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
        }
    }
    if (options.plugins.empty())
        usage("no plug-in given");
    return options;
}

hostkit::PluginLibrary::EntryPoint entryPointOf(const hostkit::PluginLibrary& library) {
    if (auto entry = library.hostEntryPoint())
        return entry;
    throw std::runtime_error(library.path() + ": no VST 2.4 entry point");
}

// One plug-in instance with its own de-interleaved float copy of the signal and
// output buffers, all allocated before any timing.
class Contender {
public:
    Contender(std::string name, const std::string& path, const hostkit::Host& host)
        : name_(std::move(name))
        , library_(path)
        , effect_(host.instantiate(entryPointOf(library_))) {
        if (!effect_.valid())
            throw std::runtime_error(path + ": the entry point returned no effect");
        const AEffect& record = *effect_.aeffect();
        if ((record.flags & effFlagsCanReplacing) == 0)
            throw std::runtime_error(path + ": no processReplacing");
        if (record.numInputs != 2 || record.numOutputs != 2)
            throw std::runtime_error(path + ": not a stereo effect");
        effect_.dispatch(effOpen);
    }

    const std::string& name() const { return name_; }

    // Sets the plug-in up for a host block size, as a host does before playback.
    void prepare(int blockSize) {
        effect_.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
        effect_.dispatch(effSetBlockSize, 0, blockSize);
        effect_.dispatch(effMainsChanged, 0, 1);
        effect_.dispatch(effStartProcess);
    }

    // Suspends the plug-in again, as a host does before changing its block size.
    void finish() {
        effect_.dispatch(effStopProcess);
        effect_.dispatch(effMainsChanged, 0, 0);
    }

    // Processes the whole signal in blocks of `blockSize` frames, handing the
    // plug-in its input where it lies in this contender's own copy of the signal,
    // so that only processReplacing is timed.
    void run(int blockSize) {
        const auto frames = static_cast<int>(inLeft_.size());
        outLeft_.resize(static_cast<std::size_t>(blockSize));
        outRight_.resize(static_cast<std::size_t>(blockSize));
        for (int start = 0; start + blockSize <= frames; start += blockSize) {
            float* inputs[2] = {inLeft_.data() + start, inRight_.data() + start};
            float* outputs[2] = {outLeft_.data(), outRight_.data()};
            effect_.processReplacing(inputs, outputs, blockSize);
        }
    }

    // Hosts hand a plug-in fresh input each time and a plug-in may write into it
    // (ours replaces non-finite samples there): outside the timing, the copy is
    // brought back to the signal.
    void restoreInput(const std::vector<float>& left, const std::vector<float>& right) {
        if (inLeft_ != left)
            inLeft_ = left;
        if (inRight_ != right)
            inRight_ = right;
    }

private:
    std::string name_;
    hostkit::PluginLibrary library_;
    hostkit::Effect effect_;
    std::vector<float> inLeft_, inRight_, outLeft_, outRight_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    try {
        const auto frames = static_cast<uint32_t>(options.seconds * kSampleRate);
        const std::vector<double> interleaved = testsignal::musicLikeStereo(frames);
        std::vector<float> left(frames), right(frames);
        for (uint32_t f = 0; f < frames; ++f) {
            left[f] = static_cast<float>(interleaved[2 * std::size_t{f}]);
            right[f] = static_cast<float>(interleaved[2 * std::size_t{f} + 1]);
        }

        hostkit::Host host;
        std::vector<std::unique_ptr<Contender>> contenders;
        for (const auto& [name, path] : options.plugins)
            contenders.push_back(std::make_unique<Contender>(name, path, host));

        std::printf("signal: %.1f s of 44.1 kHz stereo music-like audio, peaks above 0 dBFS; "
                    "%d rounds, plug-ins in turn\n",
                    options.seconds, options.rounds);
        for (const int blockSize : options.blockSizes) {
            std::printf("\nhost block %d frames\n", blockSize);
            std::vector<std::vector<double>> nsPerFrame(contenders.size());
            std::vector<long> allocations(contenders.size(), 0);
            for (auto& contender : contenders) {
                contender->prepare(blockSize);
                contender->restoreInput(left, right);
                contender->run(blockSize); // warm-up: caches, lazy set-up
                contender->restoreInput(left, right);
            }
            for (std::size_t c = 0; c < contenders.size(); ++c) {
                const long before = mallocprobe::allocations();
                mallocprobe::startCounting();
                contenders[c]->run(blockSize);
                mallocprobe::stopCounting();
                allocations[c] = mallocprobe::allocations() - before;
                contenders[c]->restoreInput(left, right);
            }
            const auto processedFrames =
                static_cast<double>(frames / static_cast<uint32_t>(blockSize) * blockSize);
            for (int round = 0; round < options.rounds; ++round) {
                for (std::size_t c = 0; c < contenders.size(); ++c) {
                    const auto start = std::chrono::steady_clock::now();
                    contenders[c]->run(blockSize);
                    const auto stop = std::chrono::steady_clock::now();
                    contenders[c]->restoreInput(left, right);
                    const double ns =
                        std::chrono::duration<double, std::nano>(stop - start).count();
                    nsPerFrame[c].push_back(ns / processedFrames);
                }
            }
            for (auto& contender : contenders)
                contender->finish();

            std::printf("  %-22s %12s %14s %12s  %s\n", "plug-in", "ns/frame", "real-time x",
                        "allocations", "throughput ratio to each");
            std::vector<double> medians;
            for (const auto& values : nsPerFrame)
                medians.push_back(median(values));
            for (std::size_t c = 0; c < contenders.size(); ++c) {
                const double realTime = 1e9 / (medians[c] * kSampleRate);
                std::printf("  %-22s %12.2f %14.0f %12ld ", contenders[c]->name().c_str(),
                            medians[c], realTime, allocations[c]);
                for (std::size_t other = 0; other < contenders.size(); ++other) {
                    if (other != c)
                        std::printf(" %s %.2fx", contenders[other]->name().c_str(),
                                    medians[other] / medians[c]);
                }
                std::printf("\n");
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plugin-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
