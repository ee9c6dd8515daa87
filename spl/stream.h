// Frame FIFOs and streams of clips.
//
// A Buffer is a first-in, first-out store of interleaved frames: clips of any
// length are written at its back, fixed numbers of frames are copied out from its
// front and then dropped. A StreamSink accepts clips, a StreamSource delivers them.
// Failed checks throw spl's runtime error with the unit "stream".
#pragma once

#include "spl/clip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace spl {

class Buffer {
public:
    virtual ~Buffer() = default;

    // Copies the first min(length, getLength()) frames into the destination, which
    // takes the shape setInterleaved gives it; the buffer is unchanged.
    virtual void read(Clip& destination, uint32_t length) = 0;
    // Drops the first min(length, getLength()) frames.
    virtual void skip(uint32_t length) = 0;
    // Appends every frame of the source at the back.
    virtual void write(const Clip& source) = 0;
    virtual uint32_t getLength() const = 0;
    virtual void clear() = 0;
    virtual uint32_t getChannels() const = 0;
    virtual void setChannels(uint32_t channels) = 0;

protected:
    Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
};

// The frame FIFO: a ring of interleaved samples, oldest frame at the front.
//
// Invariants: heldSamples_ <= ring_.size(); the held samples start at ring_[head_]
// and wrap around the end of the ring. The ring grows only when more samples are
// to be held than ever before, so skip() is O(1) and never moves samples, and all
// clip transfers go through the one scratch vector, which keeps its capacity. With
// the same block sizes again and again, write, read and skip allocate nothing;
// reserve() makes that hold from the first call.
//
// The frame count is recomputed by write, skip and clear only: after setChannels
// getLength() keeps its old value until then (callers change the channel count on
// an empty buffer). Non-copyable: it owns its storage.
class VectorBuffer : public Buffer {
public:
    VectorBuffer() = default;
    VectorBuffer(const VectorBuffer&) = delete;
    VectorBuffer& operator=(const VectorBuffer&) = delete;

    // Replaces the destination's content through its setInterleaved; buffer and
    // destination channel counts are not compared.
    void read(Clip& destination, uint32_t length) override;
    void skip(uint32_t length) override;
    // Fails (check 328) when the source's channel count differs from the buffer's;
    // a failed write leaves the buffer unchanged.
    void write(const Clip& source) override;
    uint32_t getLength() const override { return frames_; }
    void clear() override;
    uint32_t getChannels() const override { return channels_; }
    // Fails (check 339) for 0 and keeps the old channel count.
    void setChannels(uint32_t channels) override;

    // Prepares room for holding and transferring `frames` frames at the current
    // channel count, so that no later call up to that size allocates. Call it
    // where processing cannot run (set-up, before resume); contents are unchanged.
    void reserve(uint32_t frames);

private:
    void ensureCapacity(std::size_t samples);
    void append(const double* samples, std::size_t count);
    void copyFront(double* out, std::size_t count) const;
    void dropFront(std::size_t count);
    void recountFrames();

    uint32_t channels_ = 0;
    std::vector<double> ring_;
    std::size_t head_ = 0;
    std::size_t heldSamples_ = 0;
    std::vector<double> scratch_;
    uint32_t frames_ = 0;
};

class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual void write(const Clip& source) = 0;

protected:
    StreamSink() = default;
    StreamSink(const StreamSink&) = default;
    StreamSink& operator=(const StreamSink&) = default;
};

class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual void read(Clip& destination, uint32_t length) = 0;

protected:
    StreamSource() = default;
    StreamSource(const StreamSource&) = default;
    StreamSource& operator=(const StreamSource&) = default;
};

} // namespace spl
