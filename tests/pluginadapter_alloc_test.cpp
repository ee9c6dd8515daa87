// The adapter's processing call allocates nothing once its block size is prepared.
#include "allocationcount.h"
#include "scriptedeffect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A doProcess that allocates nothing itself: copies through the virtual accessors.
void copyThrough(spl::Clip& in, spl::Clip& out) {
    for (uint32_t p = 0; p < in.getLength(); ++p)
        for (uint32_t c = 0; c < in.getChannels(); ++c)
            out.setValue(c, p, in.getValue(c, p));
}

template <typename Sample>
long allocationsOfOneCall(ScriptedEffect& effect, VstInt32 frames) {
    std::vector<Sample> buffers[4];
    for (auto& buffer : buffers)
        buffer.assign(static_cast<std::size_t>(frames), Sample(0.5));
    Sample* inputs[] = {buffers[0].data(), buffers[1].data()};
    Sample* outputs[] = {buffers[2].data(), buffers[3].data()};
    const long before = allocationCount();
    if constexpr (std::is_same_v<Sample, float>)
        effect.processReplacing(inputs, outputs, frames);
    else
        effect.processDoubleReplacing(inputs, outputs, frames);
    return allocationCount() - before;
}

TEST(PluginAdapterRealtime, ProcessingAllocatesOnlyForALargerBlockThanEverBefore) {
    ScriptedEffect effect;
    effect.script = copyThrough;
    effect.setBlockSize(512);
    const struct {
        VstInt32 frames;
        bool mayAllocate;
    } calls[] = {
        {512, false},  {512, false}, {100, false},
        {0, false},    {1024, true}, // growth: the one place storage grows
        {1024, false}, {512, false}, {1023, false},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.frames);
        const long floatCall = allocationsOfOneCall<float>(effect, call.frames);
        const long doubleCall = allocationsOfOneCall<double>(effect, call.frames);
        if (call.mayAllocate) {
            EXPECT_GT(floatCall, 0); // the counter sees the growth
        } else {
            EXPECT_EQ(floatCall, 0);
        }
        EXPECT_EQ(doubleCall, 0);
        EXPECT_EQ(effect.lastInputLength, static_cast<uint32_t>(call.frames));
    }
}

// While the host has the effect resumed it may be processing: a declared block
// size is only recorded, and the storage grows on the audio thread when such a
// block arrives.
TEST(PluginAdapterRealtime, ABlockSizeDeclaredWhileResumedIsOnlyRecorded) {
    ScriptedEffect effect;
    effect.script = copyThrough;
    effect.dispatcher(effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(allocationsOfOneCall<float>(effect, 512), 0);

    const AllocationCounter declaring;
    effect.dispatcher(effSetBlockSize, 0, 2048, nullptr, 0.0f);
    EXPECT_EQ(declaring.count(), 0);
    EXPECT_EQ(effect.getBlockSize(), 2048);
    EXPECT_GT(allocationsOfOneCall<float>(effect, 2048), 0); // the growth point

    // Suspended, the host processes nothing: the storage is made ready at once.
    effect.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
    effect.dispatcher(effSetBlockSize, 0, 4096, nullptr, 0.0f);
    EXPECT_EQ(allocationsOfOneCall<float>(effect, 4096), 0);
}

TEST(PluginAdapterRealtime, ParameterCallsAllocateNothing) {
    ScriptedEffect effect;
    const long before = allocationCount();
    for (int i = 0; i < 100; ++i) {
        effect.setParameter(i % 3, static_cast<float>(i) / 100.0f);
        effect.getParameter(i % 3);
        effect.getPluginParameter(i % 3)->getCurrentValue();
    }
    EXPECT_EQ(allocationCount() - before, 0);
}

} // namespace
