// Counts heap allocations through a replaced global operator new, to show that
// the frame-buffer path of a processing call allocates nothing in steady state.
#include "spl/stream.h"

#include "allocationcount.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class Halve : public spl::BlockProcessor {
public:
    void process(spl::Clip& block) override {
        for (uint32_t p = 0; p < block.getLength(); ++p)
            for (uint32_t c = 0; c < block.getChannels(); ++c)
                block.setValue(c, p, 0.5 * block.getValue(c, p));
    }
};

// The block regrouping of the limiter effect: host blocks of n frames in, blocks
// of N frames through the processor, host blocks out.
class Regrouper {
public:
    Regrouper(uint32_t hostFrames, uint32_t blockFrames)
        : hostFrames_(hostFrames)
        , blockFrames_(blockFrames) {
        for (spl::VectorBuffer* buffer : {&input_, &output_}) {
            buffer->setChannels(2);
            buffer->clear();
        }
    }

    void prepare() {
        const uint32_t most = 2 * (hostFrames_ + blockFrames_);
        input_.reserve(most);
        output_.reserve(most);
        host_.reserve(hostFrames_);
        work_.reserve(blockFrames_);
        out_.reserve(hostFrames_);
    }

    void processCall() {
        host_.setLength(hostFrames_);
        double* left = host_.writeFrames(0, 0, hostFrames_);
        for (uint32_t p = 0; p < hostFrames_; ++p)
            left[2 * p] = left[2 * p + 1] = static_cast<double>(++time_ % 1000);
        input_.write(host_);
        while (input_.getLength() >= blockFrames_) {
            input_.read(work_, blockFrames_);
            input_.skip(blockFrames_);
            processor_.process(work_);
            output_.write(work_);
        }
        output_.read(out_, hostFrames_);
        output_.skip(hostFrames_);
    }

private:
    uint32_t hostFrames_;
    uint32_t blockFrames_;
    uint64_t time_ = 0;
    spl::VectorBuffer input_;
    spl::VectorBuffer output_;
    spl::DefaultClip host_{0, 2};
    spl::DefaultClip work_{0, 2};
    spl::DefaultClip out_{0, 2};
    Halve processor_;
};

TEST(BufferAllocation, CounterSeesAllocations) {
    AllocationCounter counter;
    int* volatile held = new int(1); // volatile: the allocation may not be elided
    delete held;
    EXPECT_EQ(counter.count(), 1);
}

TEST(BufferAllocation, SteadyStateRegroupingAllocatesNothing) {
    struct Case {
        uint32_t hostFrames;
        uint32_t blockFrames;
        bool prepared; // reserve() ahead instead of warming up
    };
    const Case cases[] = {
        {64, 512, false},   {100, 512, false}, {512, 512, false},  {700, 512, false},
        {1536, 512, false}, {100, 512, true},  {4096, 4096, true}, {1000, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.hostFrames << " N=" << c.blockFrames
                                        << (c.prepared ? " prepared" : " warmed up"));
        Regrouper regrouper(c.hostFrames, c.blockFrames);
        if (c.prepared)
            regrouper.prepare();
        else
            for (int call = 0; call < 300; ++call)
                regrouper.processCall();
        AllocationCounter counter;
        for (int call = 0; call < 300; ++call)
            regrouper.processCall();
        EXPECT_EQ(counter.count(), 0);
    }
}

} // namespace
