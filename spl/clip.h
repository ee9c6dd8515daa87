// Clips: rectangular blocks of double-precision samples.
//
// A clip has getChannels() channels and getLength() frames. A sample is addressed
// by (channel, position), position being the frame index. Every bulk transfer and
// every storage is *interleaved*, frame-major: sample (c, p) is element
// p * channels + c, so a stereo clip reads L0 R0 L1 R1 ...
//
// DefaultClip stores its samples; ZeroClip is silence; the views (ClipAdapter and
// everything derived from it) reference their sources, read them on demand and
// own nothing. A view's sources must outlive it.
//
// Failed checks throw spl's runtime error (spl/error.h) with the unit "clip".
// Every check is made before the object changes; the one exception is
// DefaultClip::assign, which has taken the source's shape when reading the
// source fails part-way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <valarray>
#include <vector>

namespace spl {

// The two sample sequences of the bulk operations: a fixed-size value array
// (resizing discards its contents) and a growable vector (resizing keeps the prefix).
using ValueArray = std::valarray<double>;
using SampleVector = std::vector<double>;

class Clip {
public:
    virtual ~Clip() = default;

    virtual void assign(const Clip& source) = 0;
    virtual uint32_t getChannels() const = 0;
    virtual uint32_t getLength() const = 0;
    virtual double getValue(uint32_t channel, uint32_t position) const = 0;
    virtual void setValue(uint32_t channel, uint32_t position, const double& value) = 0;
    virtual void setLength(uint32_t length) = 0;

    // Length x channels.
    virtual uint32_t getSize() const;

    // Bulk operations, written in terms of the six operations above so that every
    // clip class has them. Loads call setLength and setValue, so loading into a view
    // fails; copying out of a view works.
    virtual void setInterleaved(const ValueArray& values);
    virtual void setInterleaved(const SampleVector& values);
    virtual void setChannel(const ValueArray& values, uint32_t channel);
    virtual void setChannel(const SampleVector& values, uint32_t channel);
    virtual void getInterleaved(ValueArray& out) const;
    virtual void getInterleaved(SampleVector& out) const;
    virtual void getChannel(SampleVector& out, uint32_t channel) const;
    virtual void getChannel(ValueArray& out, uint32_t channel) const;

protected:
    Clip() = default;
    Clip(const Clip&) = default;
    Clip& operator=(const Clip&) = default;
};

// The storing clip: one contiguous interleaved array.
//
// The constructor admits 1 or 2 channels and at most kMaxLength frames; assign may
// later give any shape its source has. For real-time callers the storage keeps its
// capacity: setLength, setInterleaved and assign allocate only when more samples
// are held than ever before (reserve() makes that happen ahead of time), and hot
// loops reach the samples through readFrames/writeFrames, which make the same
// checks, with the same numbers, as getValue/setValue, once per span.
class DefaultClip : public Clip {
public:
    static constexpr uint32_t kMaxLength = 1u << 20;

    DefaultClip(uint32_t length, uint32_t channels);
    // Raises what the constructor raises for a shape it refuses; for callers that
    // take a shape without building a clip of it.
    static void checkShape(uint32_t length, uint32_t channels);
    DefaultClip(const DefaultClip&) = delete;
    DefaultClip& operator=(const DefaultClip&) = delete;
    // A moved-from clip keeps its channel count and has 0 frames.
    DefaultClip(DefaultClip&& other) noexcept;
    DefaultClip& operator=(DefaultClip&& other) noexcept;

    // Takes the source's shape (any channel count and length) and copies its
    // samples frame by frame. Assigning a clip to itself keeps its content. The
    // source must not be a view of this clip: the storage is reshaped before the
    // source is read.
    void assign(const Clip& source) override;
    uint32_t getChannels() const override { return channels_; }
    uint32_t getLength() const override { return length_; }
    double getValue(uint32_t channel, uint32_t position) const override;
    void setValue(uint32_t channel, uint32_t position, const double& value) override;
    // Every sample, old or new, becomes 0.0 (also when the length does not change).
    void setLength(uint32_t length) override;

    void setInterleaved(const ValueArray& values) override;
    void setInterleaved(const SampleVector& values) override;
    void setChannel(const ValueArray& values, uint32_t channel) override;
    void setChannel(const SampleVector& values, uint32_t channel) override;
    void getInterleaved(ValueArray& out) const override;
    void getInterleaved(SampleVector& out) const override;
    void getChannel(SampleVector& out, uint32_t channel) const override;
    void getChannel(ValueArray& out, uint32_t channel) const override;

    // Makes room for `frames` frames at the current channel count, so that later
    // shape changes up to that size allocate nothing. Contents and shape unchanged.
    void reserve(uint32_t frames);

    // Gives the clip `count` interleaved samples, the shape setInterleaved gives a
    // sequence of that size, and returns their address for the caller to fill: a
    // load without a staging sequence. Allocates only beyond the storage's
    // capacity; the samples hold unspecified values until written.
    double* replaceInterleaved(std::size_t count);

    // Direct access for hot loops. Returns the address of sample (channel, position);
    // the following samples of that channel lie `getChannels()` elements apart. The
    // span of `count` frames from `position` is checked as getValue (261, 262) or
    // setValue (271, 272) would check its last frame; a count of 0 checks only the
    // channel.
    const double* readFrames(uint32_t channel, uint32_t position, uint32_t count) const;
    double* writeFrames(uint32_t channel, uint32_t position, uint32_t count);

private:
    void resizeZeroed(uint32_t length, uint32_t channels);
    void forgetStorage() noexcept;

    uint32_t channels_;
    uint32_t length_;
    // Interleaved samples; size() equals length_ * channels_ except after
    // setInterleaved with a partial trailing frame, which stays beyond the length.
    std::vector<double> storage_;
};

// Silence of a given shape. Writes are ignored; the length can be changed.
class ZeroClip : public Clip {
public:
    ZeroClip(uint32_t length, uint32_t channels)
        : length_(length)
        , channels_(channels) {}

    void assign(const Clip&) override {}
    uint32_t getChannels() const override { return channels_; }
    uint32_t getLength() const override { return length_; }
    double getValue(uint32_t, uint32_t) const override { return 0.0; }
    void setValue(uint32_t, uint32_t, const double&) override {}
    void setLength(uint32_t length) override { length_ = length; }

private:
    uint32_t length_;
    uint32_t channels_;
};

// Base of the read-only views: every operation fails with "unsupported" until a
// view overrides it. Views override getChannels, getLength and getValue only.
class ClipAdapter : public Clip {
public:
    void assign(const Clip& source) override;
    uint32_t getChannels() const override;
    uint32_t getLength() const override;
    double getValue(uint32_t channel, uint32_t position) const override;
    void setValue(uint32_t channel, uint32_t position, const double& value) override;
    void setLength(uint32_t length) override;
};

// A view that forwards shape and values to one source clip.
class DelegationClip : public ClipAdapter {
public:
    explicit DelegationClip(const Clip& source)
        : source_(source) {}

    uint32_t getChannels() const override { return source_.getChannels(); }
    uint32_t getLength() const override { return source_.getLength(); }
    double getValue(uint32_t channel, uint32_t position) const override {
        return source_.getValue(channel, position);
    }

protected:
    const Clip& source() const { return source_; }

private:
    const Clip& source_;
};

// A window of `length` frames starting at frame `begin` of the source. Reads are
// checked against the source's length, not the window's: a position past the
// window but inside the source reads the source.
class RangedClip : public DelegationClip {
public:
    RangedClip(const Clip& source, uint32_t begin, uint32_t length);

    uint32_t getLength() const override { return length_; }
    double getValue(uint32_t channel, uint32_t position) const override;

    uint32_t getBegin() const { return begin_; }

private:
    uint32_t length_;
    uint32_t begin_;
};

// ---- Composite views -------------------------------------------------------------
// Read-only views that combine two clips, or present one clip differently. They
// copy and allocate nothing, take their shape from their (first) source at the
// moment of each call, and leave range tests to the sources unless said otherwise.

// The samples of two clips added. Both must have the same length and channel count.
class AddClip : public ClipAdapter {
public:
    AddClip(const Clip& first, const Clip& second);

    uint32_t getChannels() const override { return first_.getChannels(); }
    uint32_t getLength() const override { return first_.getLength(); }
    // Checks channel and position against the first source itself.
    double getValue(uint32_t channel, uint32_t position) const override;

private:
    const Clip& first_;
    const Clip& second_;
};

// The frames of `first`, then those of `second`; equal channel counts, any lengths.
class ConcatClip : public ClipAdapter {
public:
    ConcatClip(const Clip& first, const Clip& second);

    uint32_t getChannels() const override { return first_.getChannels(); }
    uint32_t getLength() const override { return first_.getLength() + second_.getLength(); }
    double getValue(uint32_t channel, uint32_t position) const override;

private:
    const Clip& first_;
    const Clip& second_;
};

// A linear fade from `from` to `to` over from's length L: position p weighs `to`
// by p / L and `from` by 1 - p / L, so position 0 is exactly `from` and `to`
// never reaches full weight inside the clip. Both need at least one frame and the
// same length and channel count.
class CrossfadeClip : public ClipAdapter {
public:
    CrossfadeClip(const Clip& from, const Clip& to);

    uint32_t getChannels() const override { return from_.getChannels(); }
    uint32_t getLength() const override { return from_.getLength(); }
    double getValue(uint32_t channel, uint32_t position) const override;

private:
    const Clip& from_;
    const Clip& to_;
};

// The source played backwards: position p reads source position length - p - 1.
class ReverseClip : public DelegationClip {
public:
    explicit ReverseClip(const Clip& source)
        : DelegationClip(source) {}

    double getValue(uint32_t channel, uint32_t position) const override;
};

// The source with every sample negated.
class InvertedClip : public DelegationClip {
public:
    explicit InvertedClip(const Clip& source)
        : DelegationClip(source) {}

    double getValue(uint32_t channel, uint32_t position) const override {
        return -source().getValue(channel, position);
    }
};

// One channel of the source as a mono clip; the channel asked for is ignored and
// a source channel that does not exist is reported by the source when read.
class ChannelClip : public DelegationClip {
public:
    ChannelClip(const Clip& source, uint32_t sourceChannel)
        : DelegationClip(source)
        , sourceChannel_(sourceChannel) {}

    uint32_t getChannels() const override { return 1; }
    double getValue(uint32_t, uint32_t position) const override {
        return source().getValue(sourceChannel_, position);
    }

private:
    uint32_t sourceChannel_;
};

// The source stretched by an integer factor (at least 1) with zeros in between:
// position p reads source position p / factor when p is a multiple of the factor
// and is 0.0 otherwise.
class UpsampledClip : public DelegationClip {
public:
    UpsampledClip(const Clip& source, uint32_t factor);

    uint32_t getLength() const override { return source().getLength() * factor_; }
    double getValue(uint32_t channel, uint32_t position) const override;

private:
    uint32_t factor_;
};

// Two mono clips as the channels of one stereo clip, as long as the left one.
class StereoClip : public ClipAdapter {
public:
    StereoClip(const Clip& left, const Clip& right)
        : left_(left)
        , right_(right) {}

    uint32_t getChannels() const override { return 2; }
    uint32_t getLength() const override { return left_.getLength(); }
    double getValue(uint32_t channel, uint32_t position) const override;

private:
    const Clip& left_;
    const Clip& right_;
};

// A stereo clip turned into mid (channel 0) and side (channel 1), each scaled by
// 1/sqrt(2) so that the conversion keeps the signal's power.
class MidSideClip : public DelegationClip {
public:
    explicit MidSideClip(const Clip& source)
        : DelegationClip(source) {}

    double getValue(uint32_t channel, uint32_t position) const override;
};

} // namespace spl
