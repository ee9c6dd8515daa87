/*
 * Exercises the interleaved ring buffer VectorBuffer and the stream processors that cut its frames
 * into blocks for a BlockProcessor. The buffer tests write clips in, read copies out and skip
 * frames. They check FIFO order, reads into clips of other channel counts and failures that leave
 * the content intact, and compare the buffer against a deque through wraps and growth. The
 * processor tests feed numbered samples through identity or doubling blocks and check which frames
 * become readable, which errors reach the caller and that a failing block is dropped. Because ramp
 * numbers every sample, any loss, repeat or reordering shows up in the expected vectors.
 */
#include "spl/stream.h"

#include "clipsamples.h"
#include "errormessage.h"

#include "spl/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using spl::DefaultClip;
using spl::SampleVector;
using spl::VectorBuffer;

// 1, 2, 3, ... as `frames` frames of `channels` channels, starting at `first`.
SampleVector ramp(uint32_t frames, uint32_t channels, double first = 1.0) {
    // The size is computed in std::size_t, so frames times channels cannot wrap in uint32_t;
    // ramp(3, 2) holds six values.
    SampleVector values(std::size_t{frames} * channels);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = first + static_cast<double>(i);
    return values;
}

void fill(VectorBuffer& buffer, uint32_t channels, const SampleVector& interleaved) {
    // The channel count is set first because a write whose clip has a different channel count
    // fails, as the failure cases below show.
    buffer.setChannels(channels);
    buffer.write(clipOf(channels, interleaved));
}

TEST(VectorBuffer, ReadCopiesAndSkipDropsAtMostWhatIsHeld) {
    VectorBuffer buffer;
    buffer.setChannels(2);
    buffer.write(clipOf(2, ramp(10, 2)));
    DefaultClip clip(0, 2);

    // Reading copies without consuming: the length is still 10 frames afterwards, and only skip
    // drops frames.
    buffer.read(clip, 4);
    EXPECT_EQ(samplesOf(clip), ramp(4, 2));
    EXPECT_EQ(buffer.getLength(), 10u);
    buffer.skip(4);
    EXPECT_EQ(buffer.getLength(), 6u);
    // Only 6 frames are held, so asking for 100 delivers those 6, samples 9..20, and resizes the
    // clip to them.
    buffer.read(clip, 100);
    EXPECT_EQ(samplesOf(clip), ramp(6, 2, 9.0));
    // Skipping more than is held empties the buffer instead of failing.
    buffer.skip(100);
    EXPECT_EQ(buffer.getLength(), 0u);
    // On an empty buffer the read still resizes the destination, to zero frames.
    buffer.read(clip, 4);
    EXPECT_EQ(clip.getLength(), 0u);
}

TEST(VectorBuffer, KeepsFifoOrderAcrossWritesAndIgnoresEmptyClips) {
    VectorBuffer buffer;
    buffer.setChannels(1);
    buffer.write(clipOf(1, {1, 2, 3}));
    buffer.write(DefaultClip(0, 1));
    // The ranged view shows frames 1..3 of {0, 4, 5, 6}, so only 4, 5, 6 are appended and the
    // leading 0 is not.
    buffer.write(spl::RangedClip(clipOf(1, {0, 4, 5, 6}), 1, 3));
    EXPECT_EQ(buffer.getLength(), 6u);
    DefaultClip clip(0, 1);
    buffer.read(clip, 6);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3, 4, 5, 6}));
}

// A clip without direct storage takes the frames through its setInterleaved.
TEST(VectorBuffer, ReadsIntoAnyClip) {
    VectorBuffer buffer;
    fill(buffer, 2, ramp(5, 2));
    // Dropping the first stereo frame (1, 2) makes the next three frames 3..8.
    buffer.skip(1);
    // The target starts with nine frames; the read leaves it holding exactly the three frames
    // delivered.
    DefaultClip target(9, 2);
    ForwardingClip destination(target);
    buffer.read(destination, 3);
    EXPECT_EQ(samplesOf(target), ramp(3, 2, 3.0));
}

// The destination divides the interleaved values by its own channel count.
TEST(VectorBuffer, ReadIntoDestinationOfAnotherChannelCount) {
    VectorBuffer stereo;
    fill(stereo, 2, ramp(3, 2));
    DefaultClip mono(7, 1);
    // Three stereo frames are six values, which a mono destination takes as six frames.
    stereo.read(mono, 3);
    EXPECT_EQ(mono.getLength(), 6u);
    EXPECT_EQ(samplesOf(mono), ramp(6, 1));

    VectorBuffer monoBuffer;
    fill(monoBuffer, 1, ramp(3, 1));
    DefaultClip pair(0, 2);
    // Three mono values fill only one whole stereo frame (3 / 2 = 1), so the value 3 is left out.
    monoBuffer.read(pair, 3);
    EXPECT_EQ(pair.getLength(), 1u);
    EXPECT_EQ(samplesOf(pair), (SampleVector{1, 2}));
}

// Each case runs on a fresh buffer holding three stereo frames; after the failure the channel
// count, the length and every sample must be as before.
TEST(VectorBuffer, ChecksFailWithExactMessageAndLeaveBufferUnchanged) {
    struct Case {
        const char* name;
        std::function<void(VectorBuffer&)> action;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"mono into stereo",
         [](VectorBuffer& b) {
             b.write(clipOf(1, {9, 9}));
         },
         "assertion error (at stream, 328) "},
        {"no channels", [](VectorBuffer& b) { b.setChannels(0); },
         "assertion error (at stream, 339) "},
        {"read into a view",
         [](VectorBuffer& b) {
             DefaultClip target(4, 2);
             spl::RangedClip view(target, 0, 4);
             // A ranged view cannot be resized to take the frames, so reading into it fails as
             // unsupported.
             b.read(view, 2);
         },
         "unsupported (at clip, 163) "},
        {"source fails while copied out",
         [](VectorBuffer& b) {
             DefaultClip source(4, 2);
             spl::RangedClip view(source, 0, 4);
             // Shrinking the source below the view's range makes copying out fail partway, and
             // none of the partly copied frames may stay in the buffer.
             source.setLength(2);
             b.write(view);
         },
         "assertion error (at clip, 596) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBuffer buffer;
        fill(buffer, 2, ramp(3, 2));
        // messageOf runs the action and yields the text of the error it raised, compared here in
        // full.
        EXPECT_EQ(messageOf([&] { c.action(buffer); }), c.message);
        EXPECT_EQ(buffer.getChannels(), 2u);
        ASSERT_EQ(buffer.getLength(), 3u);
        DefaultClip all(0, 2);
        buffer.read(all, 3);
        EXPECT_EQ(samplesOf(all), ramp(3, 2));
    }
    // A buffer that was never given a channel count rejects even a one-channel clip.
    VectorBuffer fresh;
    EXPECT_EQ(messageOf([&] { fresh.write(DefaultClip(1, 1)); }),
              "assertion error (at stream, 328) ");
}

// The frame count stays stale after setChannels until the next skip, write or
// clear; reads and skips stay within the samples really held.
TEST(VectorBuffer, ChannelChangeOnFilledBufferStaysInsideHeldSamples) {
    VectorBuffer buffer;
    fill(buffer, 1, {1, 2, 3});
    // Three mono samples now read as one and a half stereo frames, yet the frame count still says
    // 3.
    buffer.setChannels(2);
    EXPECT_EQ(buffer.getLength(), 3u);
    DefaultClip clip(0, 1);
    // Reading 3 frames gives back the 3 samples actually held, not 6, so the stale count never
    // reaches past the stored data.
    buffer.read(clip, 3);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3}));
    buffer.skip(3);
    EXPECT_EQ(buffer.getLength(), 0u);
    // The skip refreshed the count, so a stereo write and a one-frame read now line up as usual.
    buffer.write(clipOf(2, {4, 5}));
    buffer.read(clip, 1);
    EXPECT_EQ(samplesOf(clip), (SampleVector{4, 5}));
}

// Random writes, reads, skips and clears against a plain deque, with sizes small
// enough that the ring wraps and grows while wrapped.
TEST(VectorBuffer, BehavesLikeAQueueThroughWrapAndGrowth) {
    // A fixed seed makes every run take the same steps, so a failing step can be reproduced.
    std::mt19937 random(12345);
    // The bounds are inclusive: uniform(9) yields one of ten values, 0 through 9.
    const auto uniform = [&](uint32_t limit) {
        return std::uniform_int_distribution<uint32_t>(0, limit)(random);
    };
    VectorBuffer buffer;
    buffer.setChannels(2);
    std::deque<double> model;
    double next = 1.0;
    DefaultClip clip(0, 2);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Out of ten values, one clears, three write, two skip and the remaining four read.
        switch (uniform(9)) {
        case 0:
            buffer.clear();
            model.clear();
            break;
        case 1:
        case 2:
        case 3: {
            // A zero-frame write is possible and must change nothing.
            const uint32_t frames = uniform(step < 1500 ? 7 : 40);
            buffer.write(clipOf(2, ramp(frames, 2, next)));
            for (uint32_t i = 0; i < frames * 2; ++i)
                model.push_back(next++);
            break;
        }
        case 4:
        case 5: {
            const uint32_t frames = uniform(10);
            buffer.skip(frames);
            model.erase(model.begin(),
                        model.begin() + std::min<std::size_t>(frames * 2u, model.size()));
            break;
        }
        default: {
            const uint32_t frames = uniform(12);
            buffer.read(clip, frames);
            const std::size_t count = std::min<std::size_t>(frames * 2u, model.size());
            // A read neither consumes nor may it differ from the model's front; ASSERT stops at
            // the first mismatch, and the trace names the step.
            ASSERT_EQ(samplesOf(clip), SampleVector(model.begin(), model.begin() + count));
        }
        }
        // The model counts samples, so halving it gives frames for the two channels.
        ASSERT_EQ(buffer.getLength(), model.size() / 2);
    }
}

// Frames worked on in place: front() shows the held frames where they lie and
// append() gives room for new ones, each as up to two pieces of the ring.
TEST(VectorBuffer, PiecesShowFramesWhereTheyLieAcrossTheWrap) {
    VectorBuffer buffer;
    buffer.setChannels(2);
    // Room for four frames makes the ring positions noted below come true, so the append has to
    // wrap.
    buffer.reserve(4);
    fill(buffer, 2, ramp(3, 2)); // frames 1..3 at ring frames 0..2
    buffer.skip(2);              // frame 3 left, at ring frame 2

    // Three new frames after ring frame 2 take ring frame 3, then ring frames 0 and 1, so the
    // first piece holds one frame (two samples).
    const VectorBuffer::Pieces room = buffer.append(3); // ring frames 3, then 0 and 1
    ASSERT_EQ(room.firstFrames, 1u);
    const SampleVector more = ramp(3, 2, 7.0);
    // Values 7, 8 go to the end of the ring and 9..12 to its start; the length already counts the
    // three appended frames.
    std::copy(more.begin(), more.begin() + 2, room.first);
    std::copy(more.begin() + 2, more.end(), room.second);
    EXPECT_EQ(buffer.getLength(), 4u);

    // Held frames run from ring frame 2 to the end (5..8), then continue at ring frame 0 (9..12).
    const VectorBuffer::Pieces held = buffer.front(4);
    EXPECT_EQ(held.firstFrames, 2u);
    EXPECT_EQ(SampleVector(held.first, held.first + 4), (SampleVector{5, 6, 7, 8}));
    EXPECT_EQ(SampleVector(held.second, held.second + 4), (SampleVector{9, 10, 11, 12}));

    DefaultClip clip(0, 2);
    // read joins both pieces into one run of four frames, even though ten were asked for.
    buffer.read(clip, 10);
    EXPECT_EQ(samplesOf(clip), (SampleVector{5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(VectorBuffer, ReserveKeepsContent) {
    VectorBuffer buffer;
    fill(buffer, 2, ramp(3, 2));
    buffer.skip(1);
    buffer.write(clipOf(2, ramp(1, 2, 7.0)));
    // The regrowth happens while the content starts partway into the ring; the old frames 3..6 and
    // the new frame 7, 8 must stay in order.
    buffer.reserve(1000);
    DefaultClip clip(0, 2);
    buffer.read(clip, 10);
    EXPECT_EQ(samplesOf(clip), ramp(3, 2, 3.0));
}

// ---- Stream processors ------------------------------------------------------------

class Identity : public spl::BlockProcessor {
public:
    // Leaving blocks untouched lets the output show only how the processor cuts and joins the
    // stream.
    void process(spl::Clip&) override {}
};

class Doubling : public spl::BlockProcessor {
public:
    // Doubling every sample makes processed frames tell themselves apart from raw input.
    void process(spl::Clip& block) override {
        for (uint32_t p = 0; p < block.getLength(); ++p)
            for (uint32_t c = 0; c < block.getChannels(); ++c)
                block.setValue(c, p, 2.0 * block.getValue(c, p));
    }
};

SampleVector readAll(spl::StreamProcessor& processor) {
    // A mono clip, so it is used only with one-channel processors; it asks for exactly the frames
    // reported readable.
    DefaultClip clip(0, 1);
    processor.read(clip, processor.getReadableLength());
    return samplesOf(clip);
}

TEST(SimpleBufferedStreamProcessor, ProcessesEachWholeBlockOnce) {
    Doubling doubling;
    spl::SimpleBufferedStreamProcessor processor(doubling, 4, 1);
    processor.write(clipOf(1, ramp(3, 1)));
    // Three frames are short of a four-frame block, so nothing has been processed yet.
    EXPECT_EQ(processor.getReadableLength(), 0u);
    processor.write(clipOf(1, ramp(6, 1, 4.0)));
    // Nine frames give two whole blocks (8 frames); the ninth stays unprocessed.
    EXPECT_EQ(processor.getReadableLength(), 8u);
    EXPECT_EQ(readAll(processor), (SampleVector{2, 4, 6, 8, 10, 12, 14, 16}));
    // The ninth frame waited for three more.
    processor.write(clipOf(1, ramp(3, 1, 10.0)));
    // Frames 9..12 form the third block and come out doubled as 18..24.
    EXPECT_EQ(readAll(processor), (SampleVector{18, 20, 22, 24}));
}

TEST(BufferedStreamProcessor, ReadDeliversOnlyReadyFrames) {
    Identity identity;
    spl::SimpleBufferedStreamProcessor processor(identity, 2, 2);
    processor.write(clipOf(2, ramp(5, 2)));
    DefaultClip clip(0, 2);
    processor.read(clip, 100);
    // Five frames with a block of 2 make two blocks; the fifth frame is not readable, so a read of
    // 100 yields four frames.
    EXPECT_EQ(samplesOf(clip), ramp(4, 2));
    EXPECT_EQ(processor.getReadableLength(), 0u);
}

TEST(OverwrapStreamProcessor, AddsOverlappingHalvesStartingFromSilence) {
    Identity identity;
    spl::OverwrapStreamProcessor processor(identity, 4, 1);
    processor.write(clipOf(1, {1, 2, 3, 4}));
    // The first block 1..4 is added onto silence, and only its first half (1, 2) is complete.
    EXPECT_EQ(readAll(processor), (SampleVector{1, 2}));
    processor.write(clipOf(1, {5, 6}));
    // The next block 3..6 adds its first half (3, 4) to the last block's second half (3, 4),
    // giving 6 and 8.
    EXPECT_EQ(readAll(processor), (SampleVector{6, 8}));
}

TEST(SmoothingStreamProcessor, QuarterEdgesEmitTheInputDelayedByTheEdge) {
    Doubling doubling;
    spl::SmoothingStreamProcessor processor(doubling, 8, 2, 1);
    for (double first = 1.0; first <= 20.0; first += 5.0)
        processor.write(clipOf(1, ramp(5, 1, first)));
    // Blocks start at frames 0, 4, 8, 12; their middles cover frames 2..17.
    SampleVector expected;
    // Frames 2..17 hold the values 3..18, which come out doubled.
    for (double v = 3.0; v <= 18.0; v += 1.0)
        expected.push_back(2.0 * v);
    EXPECT_EQ(readAll(processor), expected);
}

TEST(StreamProcessors, FailuresReachTheCaller) {
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    };
    Identity identity;
    const std::vector<Case> cases = {
        {"wrong channel count",
         [&] { spl::SimpleBufferedStreamProcessor(identity, 4, 2).write(clipOf(1, {1})); },
         "assertion error (at stream, 328) "},
        {"no channels", [&] { spl::SimpleBufferedStreamProcessor(identity, 4, 0); },
         "assertion error (at stream, 339) "},
        {"three channels",
         [&] { spl::SimpleBufferedStreamProcessor(identity, 1, 3).write(spl::ZeroClip(1, 3)); },
         "assertion error (at clip, 243) "},
        {"overlap-add with three channels", [&] { spl::OverwrapStreamProcessor(identity, 4, 3); },
         "assertion error (at clip, 243) "},
        {"smoothing edges wider than half a block",
         [&] { spl::SmoothingStreamProcessor(identity, 8, 5, 1).write(DefaultClip(8, 1)); },
         "length (at clip, 584) "},
        {"smoothing without edges",
         [&] { spl::SmoothingStreamProcessor(identity, 8, 0, 1).write(DefaultClip(8, 1)); },
         "assertion error (at clip, 206) "},
        // Block lengths from which the loop could never advance used to hang.
        {"simple block of 0", [&] { spl::SimpleBufferedStreamProcessor(identity, 0, 1); },
         "assertion error (at stream, 350) "},
        {"overlap-add block of 1", [&] { spl::OverwrapStreamProcessor(identity, 1, 1); },
         "assertion error (at stream, 350) "},
        {"smoothing block of 1", [&] { spl::SmoothingStreamProcessor(identity, 1, 0, 1); },
         "assertion error (at stream, 350) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds and uses its processor inside the action, so a failure in the
        // constructor is caught and compared as well.
        EXPECT_EQ(messageOf(c.action), c.message);
    }
}

// Fails on its first block, then leaves blocks as they are.
class FailsOnce : public spl::BlockProcessor {
public:
    void process(spl::Clip&) override {
        // The flag is set before raising, so the next block passes unchanged.
        if (!failed_) {
            failed_ = true;
            spl::raiseError(spl::kAssertionError, "test", 1);
        }
    }

private:
    bool failed_ = false;
};

// The input is advanced before a block is processed, so a block whose processing
// fails is gone: the next write goes on after it instead of processing it again.
TEST(StreamProcessors, ABlockWhoseProcessingFailedIsNotProcessedAgain) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<spl::StreamProcessor>(spl::BlockProcessor&)> make;
        SampleVector failing, next, expected; // written, written, then readable
    };
    const std::vector<Case> cases = {
        {"simple",
         [](spl::BlockProcessor& p) {
             // Block 1..4 fails and is lost; the next write forms the block 5..8 on its own.
             return std::make_unique<spl::SimpleBufferedStreamProcessor>(p, 4, 1);
         },
         {1, 2, 3, 4},
         {5, 6, 7, 8},
         {5, 6, 7, 8}},
        // Half a block (1, 2) was skipped: the next block is 3..6.
        {"overlap-add",
         [](spl::BlockProcessor& p) {
             return std::make_unique<spl::OverwrapStreamProcessor>(p, 4, 1);
         },
         {1, 2, 3, 4},
         {5, 6},
         {3, 4}},
        // Half a block (1..4) was skipped: the next block is 5..12, its middle 7..10.
        {"smoothing",
         [](spl::BlockProcessor& p) {
             return std::make_unique<spl::SmoothingStreamProcessor>(p, 8, 2, 1);
         },
         {1, 2, 3, 4, 5, 6, 7, 8},
         {9, 10, 11, 12},
         {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailsOnce failsOnce;
        // A fresh FailsOnce per case, so the first block of each processor is the one that fails.
        const auto processor = c.make(failsOnce);
        EXPECT_EQ(messageOf([&] { processor->write(clipOf(1, c.failing)); }),
                  "assertion error (at test, 1) ");
        processor->write(clipOf(1, c.next));
        EXPECT_EQ(readAll(*processor), c.expected);
    }
}

TEST(LimitedStreamSink, ForwardsNoMoreThanTheLimit) {
    Identity identity;
    spl::SimpleBufferedStreamProcessor target(identity, 1, 1);
    spl::LimitedStreamSink sink(target, 5);
    // The target's block of one frame makes every forwarded frame readable at once.
    sink.write(clipOf(1, {1, 2, 3}));
    // Only two of these three frames fit under the limit of 5; the 6 is dropped.
    sink.write(clipOf(1, {4, 5, 6}));
    // The limit is already reached, so this whole write is dropped.
    sink.write(clipOf(1, {7}));
    EXPECT_EQ(sink.getWritten(), 5u);
    EXPECT_EQ(readAll(target), (SampleVector{1, 2, 3, 4, 5}));
}

// The count is of the frames asked for, also where the source delivers fewer.
TEST(CountingStreamSource, CountsFramesAskedForUpToTheLimit) {
    Identity identity;
    spl::SimpleBufferedStreamProcessor stream(identity, 1, 1);
    stream.write(clipOf(1, {1, 2, 3, 4, 5}));
    spl::CountingStreamSource source(stream, 8);
    DefaultClip clip(0, 1);
    // Three frames asked and three delivered move the position to 3.
    source.read(clip, 3);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3}));
    EXPECT_EQ(source.getPosition(), 3u);
    source.read(clip, 3);
    // Only 4 and 5 were left, yet the position advances by the 3 frames asked for.
    EXPECT_EQ(samplesOf(clip), (SampleVector{4, 5}));
    EXPECT_EQ(source.getPosition(), 6u);
    // The limit of 8 lets only 2 of the 3 asked frames count, so the position stops at 8 while
    // nothing is delivered.
    source.read(clip, 3);
    EXPECT_EQ(clip.getLength(), 0u);
    EXPECT_EQ(source.getPosition(), 8u);
}

} // namespace
