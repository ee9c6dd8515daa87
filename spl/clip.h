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
    DefaultClip(const DefaultClip&) = delete;
    DefaultClip& operator=(const DefaultClip&) = delete;
    DefaultClip(DefaultClip&&) noexcept = default;
    DefaultClip& operator=(DefaultClip&&) noexcept = default;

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

    // Direct access for hot loops. Returns the address of sample (channel, position);
    // the following samples of that channel lie `getChannels()` elements apart. The
    // span of `count` frames from `position` is checked as getValue (261, 262) or
    // setValue (271, 272) would check its last frame; a count of 0 checks only the
    // channel.
    const double* readFrames(uint32_t channel, uint32_t position, uint32_t count) const;
    double* writeFrames(uint32_t channel, uint32_t position, uint32_t count);

private:
    void resizeZeroed(uint32_t length, uint32_t channels);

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

// An object that transforms one clip in place.
class BlockProcessor {
public:
    virtual ~BlockProcessor() = default;
    virtual void process(Clip& block) = 0;

protected:
    BlockProcessor() = default;
    BlockProcessor(const BlockProcessor&) = default;
    BlockProcessor& operator=(const BlockProcessor&) = default;
};

} // namespace spl
