// Frame FIFOs and streams of clips.
//
// A Buffer is a first-in, first-out store of interleaved frames: clips of any
// length are written at its back, fixed numbers of frames are copied out from its
// front and then dropped. A StreamSink accepts clips, a StreamSource delivers them;
// a StreamProcessor is both, cutting what is written into fixed blocks for a
// BlockProcessor and handing the results out in clips of any length.
// Failed checks throw spl's runtime error with the unit "stream". None of this
// takes locks; each object is used by one thread at a time.
#pragma once

#include "spl/blockprocessor.h"
#include "spl/clip.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Where a run of frames lies in the ring: at most two contiguous pieces of
    // interleaved samples, `firstFrames` frames at `first`, the rest at `second`.
    struct Pieces {
        double* first = nullptr;
        uint32_t firstFrames = 0;
        double* second = nullptr;
    };

    // The first `frames` frames where they lie, for a caller that works on them in
    // place before skip(); `frames` must not exceed getLength(). Valid until the
    // next write, append or reserve.
    Pieces front(uint32_t frames);
    // Appends `frames` frames that the caller then writes through the pieces
    // returned (their values are unspecified until then); grows like write().
    Pieces append(uint32_t frames);

    // Copies the first min(frames, getLength()) frames, interleaved, to
    // `destination` and answers how many it copied; the buffer is unchanged. The
    // raw form of read() for callers that place frames inside storage of their own.
    uint32_t copyFrames(double* destination, uint32_t frames) const;

    // Prepares room for holding and transferring `frames` frames at the current
    // channel count, so that no later call up to that size allocates. Call it
    // where processing cannot run (set-up, before resume); contents are unchanged.
    void reserve(uint32_t frames);

private:
    void ensureCapacity(std::size_t samples);
    Pieces piecesAt(std::size_t start, std::size_t count);
    // The ring index of a position counted from the ring's start, for positions
    // below twice its size (the head plus at most the held samples): a
    // subtraction where a division would cost more than the copy of a short block.
    std::size_t ringIndex(std::size_t position) const {
        return position >= ring_.size() ? position - ring_.size() : position;
    }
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

// A sink and a source at once: clips written on one side come out, processed,
// on the other.
class StreamProcessor : public StreamSink, public StreamSource {
public:
    // Frames that a read can deliver now.
    virtual uint32_t getReadableLength() const = 0;
};

// A stream processor built on an input and an output buffer (both VectorBuffers
// of the stream's channel count, owned). Its own write only queues the source on
// the input; the block schemes below process it. A read delivers at most
// getReadableLength() frames: a short read is not an error.
class BufferedStreamProcessor : public StreamProcessor {
public:
    explicit BufferedStreamProcessor(uint32_t channels);
    BufferedStreamProcessor(const BufferedStreamProcessor&) = delete;
    BufferedStreamProcessor& operator=(const BufferedStreamProcessor&) = delete;

    void write(const Clip& source) override;
    void read(Clip& destination, uint32_t length) override;
    uint32_t getReadableLength() const override;

protected:
    Buffer& input() { return *input_; }
    Buffer& output() { return *output_; }

private:
    std::unique_ptr<Buffer> input_;
    std::unique_ptr<Buffer> output_;
};

// Consecutive blocks of N frames, each processed once and emitted back to back.
// The stream must have 1 or 2 channels (the work clip is a DefaultClip).
class SimpleBufferedStreamProcessor : public BufferedStreamProcessor {
public:
    // `processor` is not owned and must outlive this object; blockLength >= 1.
    SimpleBufferedStreamProcessor(BlockProcessor& processor, uint32_t blockLength,
                                  uint32_t channels);

    void write(const Clip& source) override;

private:
    BlockProcessor& processor_;
    uint32_t blockLength_;
};

// Overlap-add with a hop of H = N / 2: each pass processes N frames, emits its
// first H frames plus the second half kept from the previous pass, and keeps its
// own second half. The first pass adds silence. No window is applied: making the
// halves add up is the block processor's task.
class OverwrapStreamProcessor : public BufferedStreamProcessor {
public:
    // `processor` is not owned; blockLength >= 2; 1 or 2 channels.
    OverwrapStreamProcessor(BlockProcessor& processor, uint32_t blockLength, uint32_t channels);

    void write(const Clip& source) override;

private:
    uint32_t blockLength_;
    BlockProcessor& processor_;
    DefaultClip tail_;
    DefaultClip work_;
};

// Half-overlapping blocks of N frames with edges of M frames: each pass processes
// N frames, advances the input by N / 2, and emits only the middle N - 2M frames;
// its last M frames are kept as the tail that the next pass's first M frames are
// checked against (a CrossfadeClip of the two: at least one frame, same shape).
// With M = N / 4 the middles tile the stream exactly and the output is the
// processed input delayed by M frames. 2M > N fails in the first pass.
class SmoothingStreamProcessor : public BufferedStreamProcessor {
public:
    // `processor` is not owned; blockLength >= 2; 1 or 2 channels. The tail starts
    // as M frames of silence.
    SmoothingStreamProcessor(BlockProcessor& processor, uint32_t blockLength, uint32_t edgeLength,
                             uint32_t channels);

    void write(const Clip& source) override;

private:
    uint32_t blockLength_;
    uint32_t edgeLength_;
    BlockProcessor& processor_;
    DefaultClip tail_;
};

// Passes on at most `limit` frames in all to its target: each write forwards the
// first frames of the source that still fit, as a range from frame 0 (an empty
// range once the limit is reached).
class LimitedStreamSink : public StreamSink {
public:
    // `target` is not owned and must outlive this object.
    LimitedStreamSink(StreamSink& target, uint64_t limit)
        : target_(target)
        , limit_(limit) {}

    void write(const Clip& source) override;
    uint64_t getWritten() const { return written_; }

private:
    StreamSink& target_;
    uint64_t limit_;
    uint64_t written_ = 0;
};

// Reads from its source unchanged and counts the frames asked for, stopping the
// count at `limit` (normally the length of the stream behind the source).
class CountingStreamSource : public StreamSource {
public:
    // `source` is not owned and must outlive this object.
    CountingStreamSource(StreamSource& source, uint64_t limit)
        : source_(source)
        , limit_(limit) {}

    void read(Clip& destination, uint32_t length) override;
    uint64_t getPosition() const { return position_; }

private:
    StreamSource& source_;
    uint64_t limit_;
    uint64_t position_ = 0;
};

} // namespace spl
