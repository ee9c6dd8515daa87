// Throughput of QuenbyLimiter::process at both block lengths, in frames per second,
// on a music-like signal with peaks above 0 dBFS and the hard clip on.
#include "limiter/QuenbyLimiter.h"

#include "tools/testsignal/musiclike.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

void processBlocks(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    constexpr uint32_t kBlocks = 32; // the signal cycles through this many blocks
    const std::vector<double> signal = testsignal::musicLikeStereo(kBlocks * n);

    QuenbyLimiter limiter(n);
    limiter.inGain = 6.0;
    limiter.ceiling = -1.0;
    limiter.hardLimit = true;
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

BENCHMARK(processBlocks)->Arg(4096)->Arg(512);
BENCHMARK_MAIN();
