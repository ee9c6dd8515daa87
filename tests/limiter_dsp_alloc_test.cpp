// The limiter's process() must not touch the heap: every global allocation in this
// program is counted, and steady-state calls must add none.
#include "limiter/QuenbyLimiter.h"

#include "tools/testsignal/musiclike.h"

#include "allocationcount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(QuenbyLimiterAllocation, ProcessAllocatesNothing) {
    for (uint32_t n : {512u, 4096u}) {
        SCOPED_TRACE(n);
        const AllocationCounter construction;
        QuenbyLimiter limiter(n);
        ASSERT_GT(construction.count(), 0); // the counter does count
        const std::vector<double> signal = testsignal::musicLikeStereo(8 * n);
        spl::DefaultClip block(n, 2);
        std::vector<double> chunk(2 * std::size_t{n});

        const AllocationCounter processing;
        for (uint32_t call = 0; call < 8; ++call) {
            limiter.inGain = 4.0 * (call % 6);
            limiter.ceiling = -3.0 * (call % 7);
            limiter.hardLimit = call % 2 == 1;
            double* samples = block.writeFrames(0, 0, n);
            for (std::size_t i = 0; i < chunk.size(); ++i)
                samples[i] = signal[2 * std::size_t{call} * n + i];
            limiter.process(block);
        }
        EXPECT_EQ(processing.count(), 0);
        EXPECT_LT(limiter.getMaxReduction(), 1.0);
    }
}

} // namespace
