// The limiter's editor, in-process and off-screen (the standard build's effect
// and editor): what opening costs (decoding the 3.9 MB knob strip and the
// other control images, making the controls), an idle with nothing to redraw,
// an idle in which the meter moves, and whether an editor being idled on
// another thread changes the audio thread's processing time.
//
//   build/bench/editor_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only
#include "limiter/QuenbyLimiterVST.h"
#include "limiter/QuenbyLimiterVSTEditor.h"
#include "platform/clock.h"
#include "tools/testsignal/musiclike.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// An effect made as a host makes it; the editor is the effect's own.
struct Instance {
    Instance()
        : editor(static_cast<QuenbyLimiterVSTEditor*>(effect.getEditor())) {}
    QuenbyLimiterVST effect{nullptr};
    QuenbyLimiterVSTEditor* editor;
};

void BM_OpenEditor(benchmark::State& state) {
    Instance instance;
    for (auto _ : state) {
        instance.editor->openOffscreen();
        benchmark::DoNotOptimize(instance.editor->getFrame());
        instance.editor->close();
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

// Opening followed by the idle that draws the whole window: the time until
// the host's window can show the editor.
void BM_OpenEditorAndDrawIt(benchmark::State& state) {
    Instance instance;
    for (auto _ : state) {
        instance.editor->openOffscreen();
        instance.editor->idle();
        benchmark::DoNotOptimize(instance.editor->getFrame()->getBuffer().data());
        instance.editor->close();
    }
}
BENCHMARK(BM_OpenEditorAndDrawIt)->Unit(benchmark::kMillisecond);

// The host's idle with nothing to redraw: the parameters compared with the
// controls, the meter's schedule looked at (and every 51 ms the reduction
// read, unchanged).
void BM_IdleNothingDirty(benchmark::State& state) {
    Instance instance;
    instance.editor->openOffscreen();
    instance.editor->idle();
    for (auto _ : state)
        instance.editor->idle();
    instance.editor->close();
}
BENCHMARK(BM_IdleNothingDirty)->Unit(benchmark::kMicrosecond);

// A clock that moves 51 ms at every reading of the editor's idle.
uint32_t fastTicks = 0;
uint32_t fastClock() noexcept {
    return fastTicks += 51;
}

// The editor with a reduction that sweeps 0 .. 18 dB and back, so the meter
// is recomputed and changes at every idle (a clock 51 ms ahead each time).
class SweepingEditor : public QuenbyLimiterVSTEditor {
public:
    using QuenbyLimiterVSTEditor::QuenbyLimiterVSTEditor;

protected:
    double readMaxReduction() override {
        step_ = (step_ + 1) % 28;
        const int segments = step_ < 14 ? step_ : 28 - step_;
        return std::pow(10.0, -(segments * 18.0 / 14.0) / 20.0);
    }

private:
    int step_ = 0;
};

void BM_IdleMeterMoving(benchmark::State& state) {
    const platform::ClockHooks previous = platform::setClockHooks({fastClock, nullptr});
    {
        QuenbyLimiterVST effect(nullptr);
        delete effect.getEditor();
        auto* editor = new SweepingEditor(&effect);
        editor->openOffscreen();
        editor->idle();
        for (auto _ : state)
            editor->idle();
        editor->close();
    }
    platform::setClockHooks(previous);
}
BENCHMARK(BM_IdleMeterMoving)->Unit(benchmark::kMicrosecond);

// processReplacing in host blocks of 512 frames of music-like audio, alone
// (argument 0) or with the editor open and idled every millisecond on another
// thread (argument 1; hosts idle about 24 times a second), the meter reading
// the limiter's reduction. Items are stereo frames.
void BM_ProcessBesideEditor(benchmark::State& state) {
    constexpr uint32_t kBlock = 512;
    constexpr uint32_t kFrames = 44100 * 4;
    const std::vector<double> music = testsignal::musicLikeStereo(kFrames);
    std::vector<float> left(kFrames), right(kFrames), outLeft(kBlock), outRight(kBlock);
    for (uint32_t i = 0; i < kFrames; ++i) {
        left[i] = static_cast<float>(music[2 * i]);
        right[i] = static_cast<float>(music[2 * i + 1]);
    }
    Instance instance;
    instance.effect.setParameter(QuenbyLimiterVST::kInGain, 0.3f);
    instance.effect.dispatcher(effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    std::atomic<bool> stop{false};
    std::thread gui;
    if (state.range(0) != 0) {
        instance.editor->openOffscreen();
        gui = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                instance.editor->idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    uint32_t position = 0;
    for (auto _ : state) {
        float* inputs[] = {left.data() + position, right.data() + position};
        float* outputs[] = {outLeft.data(), outRight.data()};
        instance.effect.processReplacing(inputs, outputs, kBlock);
        benchmark::DoNotOptimize(outLeft.data());
        position = position + 2 * kBlock <= kFrames ? position + kBlock : 0;
    }
    stop.store(true);
    if (gui.joinable())
        gui.join();
    instance.editor->close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_ProcessBesideEditor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
