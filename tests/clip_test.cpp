/*
 * Tests the spl clips: DefaultClip with its own storage, ZeroClip, RangedClip, the computed views,
 * and the base bulk operations of Clip through PlainClip. Tests state each clip by its interleaved
 * values with clipOf and read it back with samplesOf. messageOf turns a failed check into a
 * message string, which is compared exactly. Table-driven tests run every case under SCOPED_TRACE,
 * so a failure names its case. Views read their source at each call, so every source here outlives
 * the views built on it, and a change to a source shows through its views.
 */
#include "spl/clip.h"

#include "clipsamples.h"
#include "errormessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using spl::ClipAdapter;
using spl::DefaultClip;
using spl::RangedClip;
using spl::SampleVector;
using spl::ValueArray;
using spl::ZeroClip;

// Copies an array result into a SampleVector so that EXPECT_EQ can compare it with a vector
// literal.
SampleVector toVector(const ValueArray& values) {
    return SampleVector(std::begin(values), std::end(values));
}

// A clip that supplies only the six basic operations, so that it runs the
// base bulk implementations of Clip.
class PlainClip : public spl::Clip {
public:
    // The channel count is fixed here; the length starts at 0 and changes only through setLength.
    explicit PlainClip(uint32_t channels)
        : channels_(channels) {}
    // Accepts any source and does nothing, so this clip's shape changes only through setLength.
    void assign(const Clip&) override {}
    uint32_t getChannels() const override { return channels_; }
    uint32_t getLength() const override { return length_; }
    double getValue(uint32_t c, uint32_t p) const override {
        // Samples are stored frame by frame: in stereo, channel 1 of frame 2 is index 5. at()
        // throws on an index past the storage.
        return samples_.at(p * channels_ + c);
    }
    void setValue(uint32_t c, uint32_t p, const double& v) override {
        samples_.at(p * channels_ + c) = v;
    }
    void setLength(uint32_t length) override {
        // Every call discards the old values and zero-fills the new storage. This is why the base
        // loads in BaseLoadsReshapeThroughSetLength leave untouched channels at zero.
        length_ = length;
        // Widening to std::size_t before the multiply keeps length × channels from being computed
        // in 32 bits.
        samples_.assign(std::size_t{length} * channels_, 0.0);
    }

private:
    uint32_t channels_;
    uint32_t length_ = 0;
    SampleVector samples_;
};

// With length 0, no position is valid. Reading channel 0, frame 0 therefore fails the position
// check, because channel 0 itself is valid.
TEST(DefaultClip, EmptyStereoClipReportsPositionCheck) {
    DefaultClip clip(0, 2);
    EXPECT_EQ(clip.getSize(), 0u);
    EXPECT_EQ(messageOf([&] { clip.getValue(0, 0); }), "assertion error (at clip, 262) ");
}

// Every check reachable from the public interface, with its exact message. Each
// case may act on a stereo fixture of 4 frames; a failed check must leave the
// fixture as it was.
TEST(ClipChecks, FailWithExactMessageAndLeaveTargetUnchanged) {
    // Cases that need no clip ignore the fixture parameter. Cases that capture the const sources
    // below do so by reference.
    struct Case {
        const char* name;
        std::function<void(DefaultClip&)> action;
        const char* message;
    };
    const DefaultClip mono4 = clipOf(1, {1, 2, 3, 4});
    const DefaultClip mono5 = clipOf(1, {1, 2, 3, 4, 5});
    const DefaultClip stereo4 = clipOf(2, {1, 2, 3, 4, 5, 6, 7, 8});
    // Length 0 with one channel. Like DefaultClip, ZeroClip takes the length first and the channel
    // count second.
    const DefaultClip empty(0, 1);
    const ZeroClip silence8(8, 1);
    // "Before" in a case name pins which check fires when both the channel and the position are
    // wrong. "Range past source" fails in RangedClip itself: begin 2 plus position 2 is frame 4,
    // past the fixture's 4 frames. "Concat past end" expects DefaultClip's position message
    // because ConcatClip passes position 4 on to its empty second source. "Add length before
    // channels" differs in both length and channels, and the length check wins.
    const std::vector<Case> cases = {
        {"adapter assign", [](DefaultClip& f) { RangedClip(f, 0, 1).assign(f); },
         "unsupported (at clip, 141) "},
        {"adapter channels", [](DefaultClip&) { ClipAdapter().getChannels(); },
         "unsupported (at clip, 145) "},
        {"adapter length", [](DefaultClip&) { ClipAdapter().getLength(); },
         "unsupported (at clip, 149) "},
        {"adapter value", [](DefaultClip&) { ClipAdapter().getValue(0, 0); },
         "unsupported (at clip, 154) "},
        {"range setValue", [](DefaultClip& f) { RangedClip(f, 0, 4).setValue(0, 0, 1.0); },
         "unsupported (at clip, 159) "},
        {"range setInterleaved",
         [](DefaultClip& f) {
             // The range view refuses setInterleaved and setChannel through the same check, so the
             // two cases share one message.
             RangedClip(f, 0, 4).setInterleaved(SampleVector{1, 2});
         },
         "unsupported (at clip, 163) "},
        {"range setChannel",
         [](DefaultClip& f) { RangedClip(f, 0, 4).setChannel(ValueArray(0.0, 4), 0); },
         "unsupported (at clip, 163) "},
        {"no channel", [](DefaultClip&) { DefaultClip(1, 0); }, "assertion error (at clip, 242) "},
        {"three channels", [](DefaultClip&) { DefaultClip(10, 3); },
         "assertion error (at clip, 243) "},
        {"too long", [](DefaultClip&) { DefaultClip(DefaultClip::kMaxLength + 1, 1); },
         "assertion error (at clip, 245) "},
        {"get bad channel before bad position", [](DefaultClip& f) { f.getValue(2, 99); },
         "assertion error (at clip, 261) "},
        {"get bad position", [](DefaultClip& f) { f.getValue(0, 4); },
         "assertion error (at clip, 262) "},
        {"set bad channel before bad position", [](DefaultClip& f) { f.setValue(2, 99, 0.5); },
         "assertion error (at clip, 271) "},
        {"set bad position", [](DefaultClip& f) { f.setValue(0, 4, 0.5); },
         "assertion error (at clip, 272) "},
        {"setChannel array channel", [](DefaultClip& f) { f.setChannel(ValueArray(0.0, 4), 2); },
         "assertion error (at clip, 309) "},
        {"setChannel array short", [](DefaultClip& f) { f.setChannel(ValueArray(0.0, 3), 0); },
         "assertion error (at clip, 310) "},
        {"setChannel vector channel", [](DefaultClip& f) { f.setChannel(SampleVector(4, 0.0), 2); },
         "assertion error (at clip, 319) "},
        {"setChannel vector short", [](DefaultClip& f) { f.setChannel(SampleVector(3, 0.0), 0); },
         "assertion error (at clip, 320) "},
        {"getChannel vector channel",
         [](DefaultClip& f) {
             // The channel is checked even though the output starts empty. Channel 2 does not
             // exist on the stereo fixture.
             SampleVector out;
             f.getChannel(out, 2);
         },
         "assertion error (at clip, 348) "},
        {"getChannel array channel",
         [](DefaultClip& f) {
             ValueArray out;
             f.getChannel(out, 2);
         },
         "assertion error (at clip, 348) "},
        {"setLength too long", [](DefaultClip& f) { f.setLength(DefaultClip::kMaxLength + 1); },
         "length (at clip, 359) "},
        {"range begin", [&](DefaultClip&) { RangedClip(silence8, 9, 0); }, "begin (at clip, 581) "},
        {"range length", [&](DefaultClip&) { RangedClip(silence8, 4, 5); },
         "length (at clip, 584) "},
        {"range past source", [](DefaultClip& f) { RangedClip(f, 2, 1).getValue(0, 2); },
         "assertion error (at clip, 596) "},
        {"add length before channels", [&](DefaultClip&) { spl::AddClip(mono5, stereo4); },
         "assertion error (at clip, 14) "},
        {"add channels", [&](DefaultClip& f) { spl::AddClip(mono4, f); },
         "assertion error (at clip, 15) "},
        {"add value channel", [&](DefaultClip&) { spl::AddClip(mono4, mono4).getValue(1, 0); },
         "assertion error (at clip, 31) "},
        {"add value position", [&](DefaultClip&) { spl::AddClip(mono4, mono4).getValue(0, 4); },
         "assertion error (at clip, 32) "},
        {"concat channels", [&](DefaultClip&) { spl::ConcatClip(stereo4, mono4); },
         "assertion error (at clip, 174) "},
        {"concat past end reaches second source",
         [&](DefaultClip&) { spl::ConcatClip(mono4, empty).getValue(0, 4); },
         "assertion error (at clip, 262) "},
        {"crossfade from empty", [&](DefaultClip&) { spl::CrossfadeClip(empty, empty); },
         "assertion error (at clip, 206) "},
        {"crossfade to empty", [&](DefaultClip&) { spl::CrossfadeClip(mono4, empty); },
         "assertion error (at clip, 207) "},
        {"crossfade lengths", [&](DefaultClip&) { spl::CrossfadeClip(mono4, mono5); },
         "assertion error (at clip, 208) "},
        {"crossfade channels", [&](DefaultClip&) { spl::CrossfadeClip(mono4, stereo4); },
         "assertion error (at clip, 209) "},
        {"mid/side channel", [&](DefaultClip&) { spl::MidSideClip(stereo4).getValue(2, 0); },
         "no arrival (at clip, 529) "},
        {"stereo channel", [&](DefaultClip&) { spl::StereoClip(mono4, mono4).getValue(2, 0); },
         "NO arrival (at clip, 568) "},
        {"reverse position", [&](DefaultClip&) { spl::ReverseClip(mono4).getValue(0, 4); },
         "position (at clip, 622) "},
        {"upsample factor 0", [&](DefaultClip&) { spl::UpsampledClip(mono4, 0); },
         "assertion error (at clip, 640) "},
    };
    // Each case gets a fresh fixture with the same eight values, so one case cannot affect the
    // next. The two checks after the action confirm that a failed check left the fixture's shape
    // and samples intact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultClip fixture = clipOf(2, {1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(messageOf([&] { c.action(fixture); }), c.message);
        EXPECT_EQ(fixture.getChannels(), 2u);
        EXPECT_EQ(samplesOf(fixture), (SampleVector{1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

// kMaxLength frames in stereo are accepted. Reading the right channel of the last frame shows that
// the storage covers it and starts at zero.
TEST(DefaultClip, ConstructorAcceptsLongestStereoClip) {
    DefaultClip clip(DefaultClip::kMaxLength, 2);
    EXPECT_EQ(clip.getLength(), DefaultClip::kMaxLength);
    EXPECT_EQ(clip.getValue(1, DefaultClip::kMaxLength - 1), 0.0);
}

TEST(DefaultClip, SetLengthZeroesEverySampleAndReusesStorageOfSameSize) {
    DefaultClip clip = clipOf(2, {1, 2, 3, 4, 5, 6});
    // A zero-count read gives the start of the storage. Comparing it after setLength(3) on a
    // 3-frame clip shows the storage was reused, not reallocated.
    const double* before = clip.readFrames(0, 0, 3);
    clip.setLength(3);
    EXPECT_EQ(samplesOf(clip), SampleVector(6, 0.0));
    EXPECT_EQ(clip.readFrames(0, 0, 3), before);
    // Shrinking to 1 frame and growing to 2 must not bring back old values; all four samples read
    // as zero.
    clip.setLength(1);
    clip.setLength(2);
    EXPECT_EQ(samplesOf(clip), SampleVector(4, 0.0));
}

TEST(DefaultClip, AssignTakesTheSourceShapeAndValues) {
    DefaultClip clip = clipOf(1, {9, 9, 9});
    clip.assign(ZeroClip(4, 2));
    EXPECT_EQ(clip.getChannels(), 2u);
    EXPECT_EQ(samplesOf(clip), SampleVector(8, 0.0));

    // The shape comes from the source: a length of 2 with 3 channels.
    clip.assign(ZeroClip(2, 3));
    EXPECT_EQ(clip.getChannels(), 3u);
    EXPECT_EQ(clip.getLength(), 2u);

    const DefaultClip first = clipOf(2, {1, 2, 3, 4});
    const DefaultClip second = clipOf(2, {5, 6});
    // 2 stereo frames followed by 1 stereo frame give 3 frames, 6 values.
    clip.assign(spl::ConcatClip(first, second));
    EXPECT_EQ(clip.getChannels(), 2u);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3, 4, 5, 6}));

    // A stored source whose storage holds a partial trailing frame copies only
    // its whole frames.
    DefaultClip partial = clipOf(2, {1, 2, 3, 4, 5});
    // The 5 stored values make only 2 whole stereo frames, so 4 values are copied.
    clip.assign(partial);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3, 4}));

    // Assigning a clip to itself leaves its values as they were.
    clip.assign(clip);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3, 4}));
}

// The one check made after the target has changed: a source that fails part-way
// leaves the target in the source's shape with the frames copied so far, the
// rest silent.
TEST(DefaultClip, FailedAssignKeepsTheSourceShapeAndTheValuesCopiedSoFar) {
    DefaultClip source = clipOf(2, {1, 2, 3, 4, 5, 6, 7, 8});
    // The view covers all 4 frames of the source as it stands now.
    const RangedClip view(source, 0, 4);
    // The source now has 2 frames. Frames 2 and 3 of the view point past its end.
    source.setInterleaved(SampleVector{1, 2, 3, 4}); // the view's frames 2 and 3 are gone
    DefaultClip clip = clipOf(1, {9, 9, 9});
    // The target first takes the view's shape, 2 channels × 4 frames, zero-filled. It then copies
    // frames 0 and 1, and fails at frame 2, leaving 1, 2, 3, 4 followed by four zeros.
    EXPECT_EQ(messageOf([&] { clip.assign(view); }), "assertion error (at clip, 596) ");
    EXPECT_EQ(clip.getChannels(), 2u);
    EXPECT_EQ(clip.getLength(), 4u);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(DefaultClip, SetInterleavedKeepsPartialFrameBeyondTheLength) {
    DefaultClip fromVector(0, 2);
    // 5 values in stereo give 5 / 2 = 2 frames. The fifth value stays stored past the length.
    fromVector.setInterleaved(SampleVector{1, 2, 3, 4, 5});
    DefaultClip fromArray(0, 2);
    fromArray.setInterleaved(ValueArray{1, 2, 3, 4, 5});
    for (const DefaultClip* clip : {&fromVector, &fromArray}) {
        EXPECT_EQ(clip->getLength(), 2u);
        EXPECT_EQ(samplesOf(*clip), (SampleVector{1, 2, 3, 4}));
        // The copy-out through samplesOf stops at whole frames, but getInterleaved into an array
        // returns all 5 stored values.
        ValueArray whole;
        clip->getInterleaved(whole);
        EXPECT_EQ(toVector(whole), (SampleVector{1, 2, 3, 4, 5}));
    }
}

// DefaultClip's direct copies must give what the base implementation gives
// through getValue (here reached through a view over the same clip), also into
// sequences that held other data before.
TEST(DefaultClip, CopiesOutLikeTheBaseImplementation) {
    const DefaultClip clip = clipOf(2, {1, 2, 3, 4, 5, 6});
    const spl::DelegationClip view(clip);
    for (const spl::Clip* source :
         {static_cast<const spl::Clip*>(&clip), static_cast<const spl::Clip*>(&view)}) {
        // A vector already holding 9 values and an array holding 1 check that the copy-out
        // replaces both the size and the contents, whether the target starts longer or shorter.
        SampleVector vector(9, -1.0);
        ValueArray array(-1.0, 1);
        source->getInterleaved(vector);
        source->getInterleaved(array);
        EXPECT_EQ(vector, (SampleVector{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(toVector(array), (SampleVector{1, 2, 3, 4, 5, 6}));
        // The same vector and array are reused: each channel copy-out shrinks them to the 3 frames
        // of one channel.
        source->getChannel(vector, 1);
        source->getChannel(array, 0);
        EXPECT_EQ(vector, (SampleVector{2, 4, 6}));
        EXPECT_EQ(toVector(array), (SampleVector{1, 3, 5}));
    }
}

TEST(DefaultClip, SetChannelReplacesOneChannelOnly) {
    DefaultClip clip = clipOf(2, {1, 2, 3, 4});
    // Channel 1 of a stereo clip is interleaved indices 1 and 3, so 7 and 8 replace 2 and 4.
    clip.setChannel(SampleVector{7, 8}, 1);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 7, 3, 8}));
    clip.setChannel(ValueArray{5, 6}, 0);
    EXPECT_EQ(samplesOf(clip), (SampleVector{5, 7, 6, 8}));
}

TEST(Clip, BaseLoadsReshapeThroughSetLength) {
    PlainClip clip(2);
    // PlainClip stores only length × channels values, so 5 values give 2 frames and the fifth
    // value is dropped.
    clip.setInterleaved(SampleVector{1, 2, 3, 4, 5});
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2, 3, 4}));
    // 2 values in stereo give 1 frame.
    clip.setInterleaved(ValueArray{6, 7});
    EXPECT_EQ(samplesOf(clip), (SampleVector{6, 7}));
    // Loading one channel sets the length from the values and zeroes the others.
    clip.setChannel(SampleVector{1, 2, 3}, 1);
    // 3 values loaded into channel 1 set the length to 3 and zero channel 0: 0,1, 0,2, 0,3.
    EXPECT_EQ(samplesOf(clip), (SampleVector{0, 1, 0, 2, 0, 3}));
    clip.setChannel(ValueArray{4}, 0);
    // One value in channel 0 shrinks the clip to 1 frame, and channel 1 is zeroed too.
    EXPECT_EQ(samplesOf(clip), (SampleVector{4, 0}));
}

// Regression: integer division by a channel count of 0 crashed the process.
TEST(Clip, InterleavedLoadIntoClipWithoutChannelsGivesNoFrames) {
    // 0 channels; the interleaved load must give 0 frames, not divide by the channel count.
    ZeroClip zero(3, 0);
    zero.setInterleaved(SampleVector{1, 2, 3});
    EXPECT_EQ(zero.getLength(), 0u);
    DefaultClip stored(1, 1);
    // Assigning a 0-channel source gives the stored clip 0 channels before it loads interleaved
    // values.
    stored.assign(ZeroClip(3, 0));
    stored.setInterleaved(ValueArray{1, 2});
    EXPECT_EQ(stored.getLength(), 0u);
}

TEST(DefaultClip, DirectAccessChecksTheWholeSpan) {
    struct Case {
        uint32_t channel, position, count;
        // The expected value is the number in the check's message.
        int readCheck; // 0: allowed
        int writeCheck;
    };
    // With this count, 3 + count wraps around in 32-bit arithmetic. The case still expects the
    // position check to fail.
    const uint32_t huge = std::numeric_limits<uint32_t>::max();
    const Case cases[] = {
        {0, 0, 4, 0, 0},     {1, 3, 1, 0, 0},     {0, 4, 0, 0, 0},     {2, 0, 0, 261, 271},
        {2, 9, 9, 261, 271}, {0, 3, 2, 262, 272}, {0, 4, 1, 262, 272}, {1, 3, huge, 262, 272},
    };
    DefaultClip clip(4, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << "/" << c.position << "/" << c.count);
        const auto expected = [](int check) {
            return check == 0 ? std::string("no error")
                              : "assertion error (at clip, " + std::to_string(check) + ") ";
        };
        EXPECT_EQ(messageOf([&] { clip.readFrames(c.channel, c.position, c.count); }),
                  expected(c.readCheck));
        EXPECT_EQ(messageOf([&] { clip.writeFrames(c.channel, c.position, c.count); }),
                  expected(c.writeCheck));
    }
    // The pointer is at channel 1 of frame 1, and channels interleave with a stride of 2. Indices
    // 0, 2 and 4 are the right channel of frames 1, 2 and 3, which are interleaved indices 3, 5
    // and 7.
    double* right = clip.writeFrames(1, 1, 3);
    right[0] = 1.0;
    right[2] = 2.0;
    right[4] = 3.0;
    EXPECT_EQ(samplesOf(clip), (SampleVector{0, 0, 0, 1, 0, 2, 0, 3}));
    // Counting from frame 2 with the same stride, index 2 is frame 3 of the right channel.
    EXPECT_EQ(clip.readFrames(1, 2, 2)[2], 3.0);
}

TEST(DefaultClip, ReserveKeepsShapeAndLaterGrowthInPlace) {
    DefaultClip clip = clipOf(2, {1, 2});
    // reserve keeps the length and the values; it only makes room.
    clip.reserve(100);
    EXPECT_EQ(samplesOf(clip), (SampleVector{1, 2}));
    const double* before = clip.readFrames(0, 0, 0);
    clip.setLength(100);
    // 150 values make 75 stereo frames, within the 100 reserved. The unchanged start pointer shows
    // that neither setLength nor this load moved the storage.
    clip.setInterleaved(SampleVector(150, 1.0));
    EXPECT_EQ(clip.readFrames(0, 0, 0), before);
}

// Regression: a moved-from clip kept its length over empty storage, so its
// checked reads went out of bounds.
TEST(DefaultClip, MovedFromClipHasNoFrames) {
    DefaultClip source = clipOf(2, {1, 2, 3, 4});
    // Both the move constructor and the move assignment below must leave the source with length 0,
    // so its checked reads fail the position check.
    DefaultClip target(std::move(source));
    EXPECT_EQ(samplesOf(target), (SampleVector{1, 2, 3, 4}));
    EXPECT_EQ(source.getLength(), 0u);
    EXPECT_EQ(messageOf([&] { source.getValue(0, 0); }), "assertion error (at clip, 262) ");
    DefaultClip other(1, 1);
    other = std::move(target);
    EXPECT_EQ(samplesOf(other), (SampleVector{1, 2, 3, 4}));
    EXPECT_EQ(target.getLength(), 0u);
}

TEST(ZeroClip, IsSilenceThatIgnoresWritesAndTakesNewLength) {
    ZeroClip zero(2, 2);
    // The source's one channel and three frames are ignored, and the clip keeps 2 channels × 2
    // frames of silence.
    zero.assign(clipOf(1, {5, 6, 7}));
    zero.setValue(0, 0, 3.0);
    EXPECT_EQ(zero.getChannels(), 2u);
    EXPECT_EQ(samplesOf(zero), SampleVector(4, 0.0));
    zero.setLength(5);
    // 5 frames × 2 channels = 10 samples.
    EXPECT_EQ(zero.getSize(), 10u);
}

TEST(RangedClip, ReadsTheSourceFromBeginUpToTheSourceEnd) {
    const DefaultClip source = clipOf(1, {10, 11, 12, 13, 14, 15, 16, 17});
    // Begin 2, length 3 gives source frames 2 to 4, which hold 12, 13 and 14.
    const RangedClip range(source, 2, 3);
    EXPECT_EQ(range.getLength(), 3u);
    EXPECT_EQ(samplesOf(range), (SampleVector{12, 13, 14}));
    // Positions past the range but inside the source read the source.
    EXPECT_EQ(range.getValue(0, 5), 17.0);
    EXPECT_EQ(messageOf([&] { range.getValue(0, 6); }), "assertion error (at clip, 596) ");
    // A begin equal to the source length is accepted when the range is empty.
    EXPECT_EQ(RangedClip(source, 8, 0).getLength(), 0u);
}

TEST(Views, ReadTheSourceAtTheMomentOfEachCall) {
    DefaultClip source = clipOf(1, {1, 2});
    const spl::InvertedClip inverted(source);
    // The change is made after the view exists and still shows in the inverted values.
    source.setValue(0, 1, 5.0);
    EXPECT_EQ(samplesOf(inverted), (SampleVector{-1, -5}));
}

TEST(Views, ComputeShapeAndValuesFromTheirSources) {
    struct Shape {
        uint32_t channels;
        uint32_t length;
        SampleVector samples;
    };
    const auto shapeOf = [](const spl::Clip& clip) {
        return Shape{clip.getChannels(), clip.getLength(), samplesOf(clip)};
    };
    const DefaultClip stereo = clipOf(2, {1, 2, 3, 4, 5, 6});
    const DefaultClip left = clipOf(1, {1, 2, 3});
    const DefaultClip right = clipOf(1, {4, 5, 6, 7});
    const DefaultClip ones = clipOf(1, {1, 1, 1, 1});
    const DefaultClip zeros = clipOf(1, {0, 0, 0, 0});
    // 1/√2, the mid/side factor. Stereo frame (1, 2) gives mid (1 + 2)·h = 3h and side (1 − 2)·h =
    // −h.
    const double h = 0.7071067811865475;
    struct Case {
        const char* name;
        std::function<Shape()> make;
        Shape expected;
    };
    // Crossfading from ones to zeros over 4 frames weights the second source by p/4, giving 1,
    // 0.75, 0.5 and 0.25. Upsampling by 2 puts a zero after each frame. StereoClip takes the left
    // source's 3 frames and ignores the right source's fourth frame.
    const std::vector<Case> cases = {
        {"concat",
         [&] { return shapeOf(spl::ConcatClip(left, right)); },
         {1, 7, {1, 2, 3, 4, 5, 6, 7}}},
        {"concat with empty second",
         [&] { return shapeOf(spl::ConcatClip(left, DefaultClip(0, 1))); },
         {1, 3, {1, 2, 3}}},
        {"add",
         [&] { return shapeOf(spl::AddClip(stereo, stereo)); },
         {2, 3, {2, 4, 6, 8, 10, 12}}},
        {"crossfade",
         [&] { return shapeOf(spl::CrossfadeClip(ones, zeros)); },
         {1, 4, {1.0, 0.75, 0.5, 0.25}}},
        {"reverse", [&] { return shapeOf(spl::ReverseClip(stereo)); }, {2, 3, {5, 6, 3, 4, 1, 2}}},
        {"inverted", [&] { return shapeOf(spl::InvertedClip(left)); }, {1, 3, {-1, -2, -3}}},
        {"channel", [&] { return shapeOf(spl::ChannelClip(stereo, 1)); }, {1, 3, {2, 4, 6}}},
        {"upsampled",
         [&] { return shapeOf(spl::UpsampledClip(left, 2)); },
         {1, 6, {1, 0, 2, 0, 3, 0}}},
        {"upsampled by 1", [&] { return shapeOf(spl::UpsampledClip(left, 1)); }, {1, 3, {1, 2, 3}}},
        {"stereo takes the left length",
         [&] { return shapeOf(spl::StereoClip(left, right)); },
         {2, 3, {1, 4, 2, 5, 3, 6}}},
        {"mid/side",
         [&] { return shapeOf(spl::MidSideClip(stereo)); },
         {2, 3, {3 * h, -h, 7 * h, -h, 11 * h, -h}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape actual = c.make();
        EXPECT_EQ(actual.channels, c.expected.channels);
        EXPECT_EQ(actual.length, c.expected.length);
        // The sizes must match before the loop indexes both vectors, so a mismatch stops the case
        // here.
        ASSERT_EQ(actual.samples.size(), c.expected.samples.size());
        // The values are compared with EXPECT_DOUBLE_EQ, so products with h that round differently
        // still match.
        for (std::size_t i = 0; i < actual.samples.size(); ++i)
            EXPECT_DOUBLE_EQ(actual.samples[i], c.expected.samples[i]) << "at " << i;
    }
}

} // namespace
