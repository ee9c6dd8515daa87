/*
 * Implements the ring-buffer frame FIFO and the stream processors built on it. Each buffered
 * processor queues written clips on its input VectorBuffer and, while a whole block is held, reads
 * a block, drops its hop from the input, runs the BlockProcessor and writes the result to the
 * output buffer. A read from the processor copies from the output and then skips the same length.
 * Failed checks throw through fail() with the unit "stream" and the check's number as its code.
 */
#include "spl/stream.h"

#include "spl/error.h"

#include <algorithm>
#include <utility>

namespace spl {

namespace {

constexpr const char* kUnit = "stream";

enum Check : int {
    kWriteChannels = 328,
    kSetChannelsZero = 339,
    kBlockLength = 350,
};

[[noreturn]] void fail(Check check) {
    raiseError(kAssertionError, kUnit, check);
}

// A block length from which the block loop cannot advance would loop forever.
uint32_t checkedBlockLength(uint32_t blockLength, uint32_t least) {
    // Simple blocks need at least 1 frame; the half-hop schemes pass 2, since with N = 1 the hop N
    // / 2 would be 0 and the input would never shrink.
    if (blockLength < least)
        fail(kBlockLength);
    return blockLength;
}

} // namespace

// ---- VectorBuffer -----------------------------------------------------------------

void VectorBuffer::read(Clip& destination, uint32_t length) {
    // Both clamps apply, so a read past the end delivers only the held frames and a length of 0
    // gives the destination an empty content.
    const uint32_t frames = std::min(length, frames_);
    // The clamp to the held samples guards a frame count left stale by setChannels.
    const std::size_t count = std::min(std::size_t{frames} * channels_, heldSamples_);
    // A stored clip is loaded straight from the ring; any other clip through its
    // setInterleaved, from the scratch area.
    if (auto* stored = dynamic_cast<DefaultClip*>(&destination)) {
        copyFront(stored->replaceInterleaved(count), count);
        return;
    }
    scratch_.resize(count);
    copyFront(scratch_.data(), count);
    destination.setInterleaved(scratch_);
}

// The pieces' second part is meaningful only when the run wraps, that is when firstFrames frames
// are fewer than the count asked for.
VectorBuffer::Pieces VectorBuffer::front(uint32_t frames) {
    const std::size_t count = std::min(std::size_t{frames} * channels_, heldSamples_);
    return piecesAt(head_, count);
}

VectorBuffer::Pieces VectorBuffer::append(uint32_t frames) {
    const std::size_t count = std::size_t{frames} * channels_;
    ensureCapacity(heldSamples_ + count);
    // The free space starts right after the last held sample, wrapped past the ring's end when
    // needed; the count is added only after the pieces are taken, so they point at the new frames.
    const Pieces pieces = piecesAt(ringIndex(head_ + heldSamples_), count);
    heldSamples_ += count;
    recountFrames();
    return pieces;
}

VectorBuffer::Pieces VectorBuffer::piecesAt(std::size_t start, std::size_t count) {
    Pieces pieces;
    if (count == 0)
        return pieces;
    // Example with ring size 8, start 6 and 2 channels, 3 frames (count 6): first is 2, so 1 frame
    // lies at ring_[6] and the other 2 at ring_[0].
    const std::size_t first = std::min(count, ring_.size() - start);
    pieces.first = ring_.data() + start;
    pieces.firstFrames = static_cast<uint32_t>(first / channels_);
    pieces.second = ring_.data();
    return pieces;
}

uint32_t VectorBuffer::copyFrames(double* destination, uint32_t frames) const {
    const uint32_t copied = std::min(frames, frames_);
    copyFront(destination, std::min(std::size_t{copied} * channels_, heldSamples_));
    return copied;
}

void VectorBuffer::skip(uint32_t length) {
    const uint32_t frames = std::min(length, frames_);
    // Skipping more than is held just empties the buffer; it is not an error.
    dropFront(std::min(std::size_t{frames} * channels_, heldSamples_));
    recountFrames();
}

void VectorBuffer::write(const Clip& source) {
    if (source.getChannels() != channels_)
        fail(kWriteChannels);
    // A stored clip is appended straight from its storage. Any other source is
    // copied out to the scratch area first, so that one failing part-way leaves
    // the ring untouched.
    if (const auto* stored = dynamic_cast<const DefaultClip*>(&source)) {
        const uint32_t frames = stored->getLength();
        append(stored->readFrames(0, 0, frames), std::size_t{frames} * channels_);
    } else {
        source.getInterleaved(scratch_);
        append(scratch_.data(), scratch_.size());
    }
    // Frames are recounted once here rather than inside append, which the in-place append(frames)
    // also uses.
    recountFrames();
}

void VectorBuffer::clear() {
    head_ = 0;
    heldSamples_ = 0;
    frames_ = 0;
}

void VectorBuffer::setChannels(uint32_t channels) {
    if (channels == 0)
        fail(kSetChannelsZero);
    channels_ = channels;
}

void VectorBuffer::reserve(uint32_t frames) {
    const std::size_t samples = std::size_t{frames} * channels_;
    ensureCapacity(samples);
    scratch_.reserve(samples);
}

void VectorBuffer::ensureCapacity(std::size_t samples) {
    const std::size_t capacity = ring_.size();
    if (samples <= capacity)
        return;
    // The only growth: more samples to hold than ever before. Doubling keeps the
    // number of growths logarithmic in the largest fill.
    std::vector<double> grown(std::max(samples, 2 * capacity));
    // The held samples are unwrapped into the new ring's start, so head_ becomes 0. Example: size
    // 8, head 6, 4 held, 10 needed: the new size is 16 and old slots 6, 7, 0 and 1 land at 0 to 3.
    copyFront(grown.data(), heldSamples_);
    ring_.swap(grown);
    head_ = 0;
}

void VectorBuffer::append(const double* samples, std::size_t count) {
    if (count == 0)
        return;
    ensureCapacity(heldSamples_ + count);
    const std::size_t capacity = ring_.size();
    const std::size_t tail = ringIndex(head_ + heldSamples_);
    // Example: capacity 8, head 5, 2 held, 4 new: tail is 7, one sample goes to slot 7 and three
    // to slots 0 to 2.
    const std::size_t first = std::min(count, capacity - tail);
    std::copy(samples, samples + first, ring_.begin() + tail);
    std::copy(samples + first, samples + count, ring_.begin());
    heldSamples_ += count;
}

void VectorBuffer::copyFront(double* out, std::size_t count) const {
    if (count == 0)
        return;
    const std::size_t first = std::min(count, ring_.size() - head_);
    std::copy(ring_.begin() + head_, ring_.begin() + head_ + first, out);
    std::copy(ring_.begin(), ring_.begin() + (count - first), out + first);
}

void VectorBuffer::dropFront(std::size_t count) {
    heldSamples_ -= count;
    // An emptied buffer restarts at slot 0, so the next writes lie in one contiguous piece.
    head_ = heldSamples_ == 0 ? 0 : ringIndex(head_ + count);
}

void VectorBuffer::recountFrames() {
    // A default-constructed buffer has 0 channels until setChannels, and this guard keeps the
    // count 0 instead of dividing by zero.
    frames_ = channels_ == 0 ? 0u : static_cast<uint32_t>(heldSamples_ / channels_);
}

// ---- Stream processors ------------------------------------------------------------

BufferedStreamProcessor::BufferedStreamProcessor(uint32_t channels)
    : input_(std::make_unique<VectorBuffer>())
    , output_(std::make_unique<VectorBuffer>()) {
    input_->setChannels(channels);
    output_->setChannels(channels);
}

void BufferedStreamProcessor::write(const Clip& source) {
    input_->write(source);
}

void BufferedStreamProcessor::read(Clip& destination, uint32_t length) {
    output_->read(destination, length);
    // Skips the requested length even if fewer frames were delivered; the skip clamps to what is
    // held.
    output_->skip(length);
}

uint32_t BufferedStreamProcessor::getReadableLength() const {
    return output_->getLength();
}

SimpleBufferedStreamProcessor::SimpleBufferedStreamProcessor(BlockProcessor& processor,
                                                             uint32_t blockLength,
                                                             uint32_t channels)
    : BufferedStreamProcessor(channels)
    , processor_(processor)
    , blockLength_(checkedBlockLength(blockLength, 1)) {
}

void SimpleBufferedStreamProcessor::write(const Clip& source) {
    input().write(source);
    DefaultClip work(0, input().getChannels());
    // Leftover frames shorter than one block stay in the input until later writes complete a
    // block.
    while (input().getLength() >= blockLength_) {
        input().read(work, blockLength_);
        input().skip(blockLength_);
        processor_.process(work);
        output().write(work);
    }
}

OverwrapStreamProcessor::OverwrapStreamProcessor(BlockProcessor& processor, uint32_t blockLength,
                                                 uint32_t channels)
    : BufferedStreamProcessor(channels)
    , blockLength_(checkedBlockLength(blockLength, 2))
    , processor_(processor)
    , tail_(blockLength / 2, channels)
    , work_(0, channels) {
}

void OverwrapStreamProcessor::write(const Clip& source) {
    const uint32_t hop = blockLength_ / 2;
    input().write(source);
    while (input().getLength() >= blockLength_) {
        input().read(work_, blockLength_);
        // Advancing by only half the block makes consecutive blocks overlap by H frames. Example
        // with N = 8: pass one covers frames 0 to 7 and pass two frames 4 to 11.
        input().skip(hop);
        processor_.process(work_);
        const RangedClip first(work_, 0, hop);
        const RangedClip second(work_, hop, hop);
        // tail_ starts as H frames of silence, so the first emitted half is the first block's head
        // unchanged.
        output().write(AddClip(first, tail_));
        tail_.assign(second);
    }
}

SmoothingStreamProcessor::SmoothingStreamProcessor(BlockProcessor& processor, uint32_t blockLength,
                                                   uint32_t edgeLength, uint32_t channels)
    : BufferedStreamProcessor(channels)
    , blockLength_(checkedBlockLength(blockLength, 2))
    , edgeLength_(edgeLength)
    , processor_(processor)
    , tail_(edgeLength, channels) {
}

void SmoothingStreamProcessor::write(const Clip& source) {
    const uint32_t n = blockLength_;
    const uint32_t m = edgeLength_;
    input().write(source);
    DefaultClip work(0, input().getChannels());
    while (input().getLength() >= n) {
        input().read(work, n);
        // Example N = 8, M = 2: the hop is 4 and the middle is frames 2 to 5 of each block, so
        // consecutive middles meet exactly.
        input().skip(n / 2);
        processor_.process(work);
        const RangedClip head(work, 0, m);
        // With 2M > N the length wraps and the range refuses it.
        const RangedClip middle(work, m, n - 2 * m);
        const RangedClip end(work, n - m, m);
        // Built for its checks: the kept tail and the new head must match in shape.
        const CrossfadeClip edges(tail_, head);
        // Only the middle reaches the output; the edges clip is never written.
        output().write(middle);
        tail_.assign(end);
    }
}

void LimitedStreamSink::write(const Clip& source) {
    // Taking the smaller of written and limit keeps the subtraction from wrapping once the limit
    // is reached. Example: limit 100, 90 written, a 25-frame source forwards 10 frames.
    const uint64_t room = limit_ - std::min(written_, limit_);
    const auto frames = static_cast<uint32_t>(std::min<uint64_t>(source.getLength(), room));
    target_.write(RangedClip(source, 0, frames));
    written_ += frames;
}

void CountingStreamSource::read(Clip& destination, uint32_t length) {
    source_.read(destination, length);
    // Counts the frames asked for, not those the source delivered; the cap at limit keeps the
    // position from running past the stream's length.
    position_ = std::min(position_ + length, limit_);
}

} // namespace spl
