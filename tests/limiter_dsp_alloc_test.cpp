// The limiter's process() must not touch the heap: every global allocation in this
// program is counted, and steady-state calls must add none.
#include "limiter/QuenbyLimiter.h"

#include "tools/testsignal/musiclike.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};

void* countedAllocation(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(QuenbyLimiterAllocation, ProcessAllocatesNothing) {
    for (uint32_t n : {512u, 4096u}) {
        SCOPED_TRACE(n);
        const long beforeConstruction = allocations.load();
        QuenbyLimiter limiter(n);
        ASSERT_GT(allocations.load() - beforeConstruction, 0); // the counter does count
        const std::vector<double> signal = testsignal::musicLikeStereo(8 * n);
        spl::DefaultClip block(n, 2);
        std::vector<double> chunk(2 * std::size_t{n});

        const long before = allocations.load();
        for (uint32_t call = 0; call < 8; ++call) {
            limiter.inGain = 4.0 * (call % 6);
            limiter.ceiling = -3.0 * (call % 7);
            limiter.hardLimit = call % 2 == 1;
            double* samples = block.writeFrames(0, 0, n);
            for (std::size_t i = 0; i < chunk.size(); ++i)
                samples[i] = signal[2 * std::size_t{call} * n + i];
            limiter.process(block);
        }
        EXPECT_EQ(allocations.load() - before, 0);
        EXPECT_LT(limiter.getMaxReduction(), 1.0);
    }
}

} // namespace
