// Throughput of QuenbyLimiter::process at both block lengths, in frames per second,
// on a music-like signal with peaks above 0 dBFS: once driven hard (+6 dB into a
// -1 dB ceiling, hard clip on), once at the plug-in's default settings (0 dB into
// 0 dB, hard clip off), where most peaks lie below the ceiling.
//
// --kernels=plain|sse2|avx2 runs no kernel build above that instruction set (the
// default is the processor's best, as in the plug-ins).
#include "limiter/QuenbyLimiter.h"
#include "limiter/QuenbyLimiterKernels.h"

#include "platform/cpudispatch.h"
#include "tools/testsignal/musiclike.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Settings {
    double inGainDb;
    double ceilingDb;
    bool hardLimit;
};
constexpr Settings kSettings[] = {{6.0, -1.0, true}, {0.0, 0.0, false}};

void processBlocks(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const Settings& settings = kSettings[state.range(1)];
    constexpr uint32_t kBlocks = 32; // the signal cycles through this many blocks
    const std::vector<double> signal = testsignal::musicLikeStereo(kBlocks * n);

    QuenbyLimiter limiter(n);
    limiter.inGain = settings.inGainDb;
    limiter.ceiling = settings.ceilingDb;
    limiter.hardLimit = settings.hardLimit;
    spl::DefaultClip block(n, 2);
    const std::size_t samples = 2 * std::size_t{n};

    uint32_t next = 0;
    double smallestGain = 1.0;
    for (auto _ : state) {
        const double* source = signal.data() + next * samples;
        std::copy(source, source + samples, block.writeFrames(0, 0, n));
        limiter.process(block);
        smallestGain = std::min(smallestGain, limiter.getMaxReduction());
        benchmark::DoNotOptimize(block.readFrames(0, 0, n));
        benchmark::ClobberMemory();
        next = (next + 1) % kBlocks;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    state.counters["smallestGain"] = smallestGain; // shows that limiting took place
}

} // namespace

// Arguments: block length, index into kSettings (0 driven hard, 1 default settings).
BENCHMARK(processBlocks)->ArgsProduct({{4096, 512}, {0, 1}});

int main(int argc, char** argv) {
    using platform::InstructionSet;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--kernels=", 10) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        bool known = false;
        for (InstructionSet set :
             {InstructionSet::plain, InstructionSet::sse2, InstructionSet::avx2}) {
            if (std::strcmp(argv[i] + 10, platform::instructionSetName(set)) == 0) {
                platform::limitInstructionSet(set);
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "limiter_bench: unknown %s (plain, sse2 or avx2)\n", argv[i]);
            return 2;
        }
    }
    argc = kept;
    benchmark::AddCustomContext(
        "kernels",
        platform::instructionSetName(QuenbyLimiterKernels::forProcessor().instructionSet));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
