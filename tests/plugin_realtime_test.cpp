// The built plug-ins allocate nothing while they process. This program links the
// allocation probe (and exports it), so the plug-ins, which carry their own C++
// runtime, allocate through it too; while a processing call runs, every
// allocation on any thread is counted. Sanitizer builds leave this test out:
// their runtimes replace malloc themselves.
#include "tools/hostkit/hostkit.h"
#include "tools/mallocprobe/mallocprobe.h"

#include "builds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace {

// A host callback that allocates nothing: it answers the version and counts the
// latency notices the plug-in sends from inside a processing call.
std::atomic<int> ioChangedNotices{0};
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterIOChanged)
        ioChangedNotices.fetch_add(1, std::memory_order_relaxed);
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

template <typename Sample>
long allocationsOfOneCall(const hostkit::Effect& effect, VstInt32 frames) {
    std::vector<Sample> buffers[4];
    for (auto& buffer : buffers)
        buffer.assign(static_cast<std::size_t>(frames), Sample(0.25));
    Sample* inputs[] = {buffers[0].data(), buffers[1].data()};
    Sample* outputs[] = {buffers[2].data(), buffers[3].data()};
    const long before = mallocprobe::allocations();
    mallocprobe::startCounting();
    if constexpr (std::is_same_v<Sample, float>)
        effect.processReplacing(inputs, outputs, frames);
    else
        effect.processDoubleReplacing(inputs, outputs, frames);
    mallocprobe::stopCounting();
    return mallocprobe::allocations() - before;
}

class PluginRealtime : public testing::TestWithParam<Build> {};

// A host that declares 512-frame blocks and then uses others. Every call is made
// in both precisions, one after the other. Only the one growth point may
// allocate, in that call only: the first call longer than the FIFOs are
// prepared for (more than N frames, and more than declared); storage for N
// frames is made when the effect is built, and for the declared size before
// processing starts. It cannot be avoided within reason: a host may process in
// place, so every input frame of a call must be stored before the first output
// frame is written, and storage for calls of any length cannot be made ahead.
TEST_P(PluginRealtime, ProcessingAllocatesOnlyAtTheGrowthPoint) {
    const auto n = static_cast<VstInt32>(GetParam().blockLength);
    const struct {
        const char* what;
        VstInt32 frames;
        bool growth;
    } calls[] = {
        {"first call, primes", 512, false},
        {"steady", 512, false},
        {"steady", 512, false},
        {"a limiter block completes", n, false},
        {"short of what is ready: the latency is raised", n / 2 + 100, false},
        {"larger than declared, up to N", n - 1, false},
        {"larger than ever", 3 * n + 5, true},
        {"as large again", 3 * n + 5, false},
        {"declared size again", 512, false},
        {"one frame", 1, false},
    };
    hostkit::PluginLibrary library(GetParam().path);
    hostkit::Effect effect(library.hostEntryPoint()(quietHost));
    ASSERT_TRUE(effect.valid());
    effect.dispatch(effOpen);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect.dispatch(effSetBlockSize, 0, 512);
    effect.dispatch(effMainsChanged, 0, 1);
    ioChangedNotices = 0;
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        const long floatCall = allocationsOfOneCall<float>(effect, call.frames);
        const long doubleCall = allocationsOfOneCall<double>(effect, call.frames);
        if (call.growth) {
            EXPECT_GT(floatCall, 0) << "the count must see the plug-in's allocations";
        } else {
            EXPECT_EQ(floatCall, 0);
        }
        EXPECT_EQ(doubleCall, 0);
    }
    EXPECT_EQ(ioChangedNotices.load(), 1) << "one call must have raised the latency";
}

INSTANTIATE_TEST_SUITE_P(Builds, PluginRealtime, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                             return buildName(info.param);
                         });

} // namespace
