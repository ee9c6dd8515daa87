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
};

[[noreturn]] void fail(Check check) {
    raiseError(kAssertionError, kUnit, check);
}

} // namespace

// ---- VectorBuffer -----------------------------------------------------------------

void VectorBuffer::read(Clip& destination, uint32_t length) {
    const uint32_t frames = std::min(length, frames_);
    // The clamp to the held samples guards a frame count left stale by setChannels.
    const std::size_t count = std::min(std::size_t{frames} * channels_, heldSamples_);
    scratch_.resize(count);
    copyFront(scratch_.data(), count);
    destination.setInterleaved(scratch_);
}

void VectorBuffer::skip(uint32_t length) {
    const uint32_t frames = std::min(length, frames_);
    dropFront(std::min(std::size_t{frames} * channels_, heldSamples_));
    recountFrames();
}

void VectorBuffer::write(const Clip& source) {
    if (source.getChannels() != channels_)
        fail(kWriteChannels);
    // A source that fails while being copied out leaves the ring untouched.
    source.getInterleaved(scratch_);
    append(scratch_.data(), scratch_.size());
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
    copyFront(grown.data(), heldSamples_);
    ring_.swap(grown);
    head_ = 0;
}

void VectorBuffer::append(const double* samples, std::size_t count) {
    if (count == 0)
        return;
    ensureCapacity(heldSamples_ + count);
    const std::size_t capacity = ring_.size();
    const std::size_t tail = (head_ + heldSamples_) % capacity;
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
    head_ = heldSamples_ == 0 ? 0 : (head_ + count) % ring_.size();
}

void VectorBuffer::recountFrames() {
    frames_ = channels_ == 0 ? 0u : static_cast<uint32_t>(heldSamples_ / channels_);
}

} // namespace spl
