// Our real DFT against FFTW's real-to-halfcomplex transform on the same data.
//
// Both transform N doubles in place; each iteration first restores the same input
// (a copy of N doubles, the same for both), so the values stay bounded. FFTW's plan
// is made once per length with FFTW_MEASURE, outside the timed loop. Items per
// second are samples per second. After the usual table the program prints the CPU
// time ratios ours / FFTW per N, from the medians when run with
// --benchmark_repetitions, e.g. --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true.
#include "spl/block.h"
#include "spl/fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> input(uint32_t n) {
    std::mt19937 generator(n);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> values(n);
    for (double& v : values)
        v = uniform(generator);
    return values;
}

// The kernel alone: what FFTW's execute does.
void BM_OursKernel(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::vector<double> source = input(n);
    std::vector<double> values(n);
    spl::FourierKernel kernel;
    kernel.prepare(n);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), values.begin());
        kernel.realForward(values.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The block processor on a mono clip: adds the channel copies and the scaling.
void BM_OursClip(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::vector<double> source = input(n);
    spl::DefaultClip clip(n, 1);
    spl::RealDiscreteFourierTransform transform(spl::RealDiscreteFourierTransform::kForward);
    transform.prepare(n);
    for (auto _ : state) {
        clip.setChannel(source, 0);
        transform.process(clip);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Fftw(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::vector<double> source = input(n);
    double* values = fftw_alloc_real(n);
    const fftw_plan plan =
        fftw_plan_r2r_1d(static_cast<int>(n), values, values, FFTW_R2HC, FFTW_MEASURE);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), values);
        fftw_execute(plan);
        benchmark::DoNotOptimize(values);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftw_destroy_plan(plan);
    fftw_free(values);
}

// For reference only: FFTW's real-to-complex transform (out of place, N/2 + 1
// complex outputs), which FFTW runs on its vectorised codelets.
void BM_FftwR2c(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::vector<double> source = input(n);
    double* values = fftw_alloc_real(n);
    fftw_complex* spectrum = fftw_alloc_complex(n / 2 + 1);
    const fftw_plan plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(n), values, spectrum, FFTW_MEASURE);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), values);
        fftw_execute(plan);
        benchmark::DoNotOptimize(spectrum);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    fftw_free(values);
}

constexpr int64_t kSmallest = 512;
constexpr int64_t kLargest = 65536;

BENCHMARK(BM_OursKernel)->RangeMultiplier(2)->Range(kSmallest, kLargest);
BENCHMARK(BM_OursClip)->RangeMultiplier(2)->Range(kSmallest, kLargest);
BENCHMARK(BM_Fftw)->RangeMultiplier(2)->Range(kSmallest, kLargest);
BENCHMARK(BM_FftwR2c)->RangeMultiplier(2)->Range(kSmallest, kLargest);

// The console table, then the ratios of the collected CPU times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median)
                cpuTimes_[std::stol(run.run_name.args)][run.run_name.function_name] =
                    run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%8s %14s %14s %14s\n", "N", "kernel/r2hc", "clip/r2hc", "kernel/r2c");
        for (auto& [n, times] : cpuTimes_)
            std::printf("%8ld %14.2f %14.2f %14.2f\n", n, ratio(times, "BM_OursKernel", "BM_Fftw"),
                        ratio(times, "BM_OursClip", "BM_Fftw"),
                        ratio(times, "BM_OursKernel", "BM_FftwR2c"));
    }

private:
    using Times = std::map<std::string, double>;

    static double ratio(const Times& times, const char* ours, const char* theirs) {
        const auto a = times.find(ours), b = times.find(theirs);
        return a == times.end() || b == times.end() ? 0.0 : a->second / b->second;
    }

    std::map<long, Times> cpuTimes_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
