/*
 * Implements the clip classes declared in clip.h. The base Clip bulk loads and copies are
 * templates over both sequence types and use only setLength, getValue and setValue, so they work
 * for any clip. DefaultClip overrides them to work on its interleaved storage_ directly, where
 * sample (c, p) sits at c + p * channels_; each of its checks calls fail with a numbered check
 * before any member changes. ClipAdapter rejects every operation, and RangedClip maps window
 * positions onto its source.
 */
#include "spl/clip.h"

#include "spl/clip_checks.h"

#include <algorithm>
#include <utility>

namespace spl {

using namespace clipcheck;

namespace {

// Whole frames in `size` interleaved values. A clip without channels holds no
// frames; answering 0 keeps a malformed shape from dividing by zero.
uint32_t wholeFrames(std::size_t size, uint32_t channels) {
    // Any partial trailing frame is dropped, so 7 values in 2 channels make 3 frames.
    return channels == 0 ? 0u : static_cast<uint32_t>(size / channels);
}

// The base loads and copies, shared by both sequence types.
template <typename Sequence>
void loadInterleaved(Clip& clip, const Sequence& values) {
    const uint32_t channels = clip.getChannels();
    const uint32_t frames = wholeFrames(values.size(), channels);
    // The clip is reshaped first so that every position written below exists; on a view, setLength
    // fails before any value is written.
    clip.setLength(frames);
    std::size_t next = 0;
    for (uint32_t p = 0; p < frames; ++p)
        for (uint32_t c = 0; c < channels; ++c)
            clip.setValue(c, p, values[next++]);
}

template <typename Sequence>
void loadChannel(Clip& clip, const Sequence& values, uint32_t channel) {
    const auto frames = static_cast<uint32_t>(values.size());
    // The reshape comes before the channel is written, so on clips whose setLength clears samples
    // the other channels lose their contents.
    clip.setLength(frames);
    for (uint32_t p = 0; p < frames; ++p)
        clip.setValue(channel, p, values[p]);
}

template <typename Sequence>
void copyInterleaved(const Clip& clip, Sequence& out) {
    const uint32_t channels = clip.getChannels();
    const uint32_t frames = clip.getLength();
    // Every element of the resized sequence is overwritten below, so contents left or discarded by
    // the resize do not matter.
    out.resize(std::size_t{frames} * channels, 0.0);
    std::size_t next = 0;
    for (uint32_t p = 0; p < frames; ++p)
        for (uint32_t c = 0; c < channels; ++c)
            out[next++] = clip.getValue(c, p);
}

template <typename Sequence>
void copyChannel(const Clip& clip, Sequence& out, uint32_t channel) {
    const uint32_t frames = clip.getLength();
    out.resize(frames, 0.0);
    for (uint32_t p = 0; p < frames; ++p)
        out[p] = clip.getValue(channel, p);
}

} // namespace

// ---- Clip: base bulk operations -------------------------------------------------

uint32_t Clip::getSize() const {
    return getLength() * getChannels();
}

void Clip::setInterleaved(const ValueArray& values) {
    loadInterleaved(*this, values);
}
void Clip::setInterleaved(const SampleVector& values) {
    loadInterleaved(*this, values);
}
void Clip::setChannel(const ValueArray& values, uint32_t channel) {
    loadChannel(*this, values, channel);
}
void Clip::setChannel(const SampleVector& values, uint32_t channel) {
    loadChannel(*this, values, channel);
}
void Clip::getInterleaved(ValueArray& out) const {
    copyInterleaved(*this, out);
}
void Clip::getInterleaved(SampleVector& out) const {
    copyInterleaved(*this, out);
}
void Clip::getChannel(SampleVector& out, uint32_t channel) const {
    copyChannel(*this, out, channel);
}
void Clip::getChannel(ValueArray& out, uint32_t channel) const {
    copyChannel(*this, out, channel);
}

// ---- DefaultClip ------------------------------------------------------------------

DefaultClip::DefaultClip(uint32_t length, uint32_t channels)
    : channels_(0)
    , length_(0) {
    // The shape is checked before anything is allocated; the members start at 0 so the object is
    // consistent when the check throws.
    checkShape(length, channels);
    resizeZeroed(length, channels);
}

void DefaultClip::checkShape(uint32_t length, uint32_t channels) {
    // Channels are checked before length, so a shape of 0 channels and too many frames reports the
    // missing channel.
    if (channels < 1)
        fail(kConstructNoChannel);
    if (channels > 2)
        fail(kConstructTooManyChannels);
    if (length > kMaxLength)
        fail(kConstructTooLong);
}

DefaultClip::DefaultClip(DefaultClip&& other) noexcept
    : channels_(other.channels_)
    , length_(other.length_)
    , storage_(std::move(other.storage_)) {
    other.forgetStorage();
}

DefaultClip& DefaultClip::operator=(DefaultClip&& other) noexcept {
    // Without this guard a self-move would reach forgetStorage and clear the clip's own samples.
    if (&other != this) {
        channels_ = other.channels_;
        length_ = other.length_;
        storage_ = std::move(other.storage_);
        other.forgetStorage();
    }
    return *this;
}

// A moved-from clip keeps its channel count and holds no frames, so that its
// checks still match its (now empty) storage.
void DefaultClip::forgetStorage() noexcept {
    storage_.clear();
    length_ = 0;
}

void DefaultClip::resizeZeroed(uint32_t length, uint32_t channels) {
    // assign() keeps the vector's capacity, so a shape that fits allocates nothing.
    storage_.assign(std::size_t{length} * channels, 0.0);
    channels_ = channels;
    length_ = length;
}

void DefaultClip::assign(const Clip& source) {
    // A self-assign returns early, because copying from its own storage while reassigning it would
    // read samples being replaced.
    if (&source == this)
        return;
    const uint32_t channels = source.getChannels();
    const uint32_t length = source.getLength();
    if (const auto* stored = dynamic_cast<const DefaultClip*>(&source)) {
        // Only length x channels values are copied, so a partial trailing frame in the source's
        // storage is not carried over.
        storage_.assign(stored->storage_.begin(),
                        stored->storage_.begin() + std::size_t{length} * channels);
        channels_ = channels;
        length_ = length;
        return;
    }
    resizeZeroed(length, channels);
    double* out = storage_.data();
    // out advances one sample per (p, c) pair in frame-major order, which is exactly the
    // interleaved layout.
    for (uint32_t p = 0; p < length; ++p)
        for (uint32_t c = 0; c < channels; ++c)
            *out++ = source.getValue(c, p);
}

double DefaultClip::getValue(uint32_t channel, uint32_t position) const {
    if (channel >= channels_)
        fail(kGetValueChannel);
    if (position >= length_)
        fail(kGetValuePosition);
    // The index is computed in size_t; stereo sample (1, 3) is element 1 + 3 * 2 = 7.
    return storage_[channel + std::size_t{position} * channels_];
}

void DefaultClip::setValue(uint32_t channel, uint32_t position, const double& value) {
    if (channel >= channels_)
        fail(kSetValueChannel);
    if (position >= length_)
        fail(kSetValuePosition);
    storage_[channel + std::size_t{position} * channels_] = value;
}

void DefaultClip::setLength(uint32_t length) {
    // A refused length leaves shape and samples untouched; the channel count never changes here.
    if (length > kMaxLength)
        fail("length", kSetLengthTooLong);
    resizeZeroed(length, channels_);
}

void DefaultClip::setInterleaved(const ValueArray& values) {
    // Storage takes every value, including a partial trailing frame, while the length counts only
    // whole frames: 5 values in stereo give length 2 and 5 stored values.
    storage_.assign(std::begin(values), std::end(values));
    length_ = wholeFrames(values.size(), channels_);
}

void DefaultClip::setInterleaved(const SampleVector& values) {
    storage_.assign(values.begin(), values.end());
    length_ = wholeFrames(values.size(), channels_);
}

void DefaultClip::setChannel(const ValueArray& values, uint32_t channel) {
    if (channel >= channels_)
        fail(kSetChannelArrayChannel);
    // The length must already match because nothing is reshaped, so the other channels keep their
    // samples, unlike in the base setChannel.
    if (values.size() != length_)
        fail(kSetChannelArraySize);
    for (uint32_t p = 0; p < length_; ++p)
        storage_[channel + std::size_t{p} * channels_] = values[p];
}

void DefaultClip::setChannel(const SampleVector& values, uint32_t channel) {
    if (channel >= channels_)
        fail(kSetChannelVectorChannel);
    if (values.size() != length_)
        fail(kSetChannelVectorSize);
    for (uint32_t p = 0; p < length_; ++p)
        storage_[channel + std::size_t{p} * channels_] = values[p];
}

void DefaultClip::getInterleaved(ValueArray& out) const {
    if (out.size() != storage_.size())
        out.resize(storage_.size());
    // This copies all of storage_, including a partial trailing frame, whereas the vector form
    // copies only whole frames.
    std::copy(storage_.begin(), storage_.end(), std::begin(out));
}

void DefaultClip::getInterleaved(SampleVector& out) const {
    const std::size_t size = std::size_t{length_} * channels_;
    out.assign(storage_.begin(), storage_.begin() + size);
}

void DefaultClip::getChannel(SampleVector& out, uint32_t channel) const {
    if (channel >= channels_)
        fail(kGetChannelVectorChannel);
    // The vector resize allocates only beyond its capacity, and the loop overwrites every element.
    out.resize(length_);
    for (uint32_t p = 0; p < length_; ++p)
        out[p] = storage_[channel + std::size_t{p} * channels_];
}

void DefaultClip::getChannel(ValueArray& out, uint32_t channel) const {
    // A channel beyond the clip is checked like the vector form.
    if (channel >= channels_)
        fail(kGetChannelVectorChannel);
    // An output array of the right size is reused as it is, so FFTBase's work area, already sized
    // for the prepared length, is filled without a resize.
    if (out.size() != length_)
        out.resize(length_);
    for (uint32_t p = 0; p < length_; ++p)
        out[p] = storage_[channel + std::size_t{p} * channels_];
}

double* DefaultClip::replaceInterleaved(std::size_t count) {
    storage_.resize(count);
    // A count of 9 gives 9 frames in mono and 4 in stereo, with the ninth value beyond the length.
    length_ = wholeFrames(count, channels_);
    return storage_.data();
}

void DefaultClip::reserve(uint32_t frames) {
    // Only capacity changes; size, length and samples are untouched.
    storage_.reserve(std::size_t{frames} * channels_);
}

const double* DefaultClip::readFrames(uint32_t channel, uint32_t position, uint32_t count) const {
    if (channel >= channels_)
        fail(kGetValueChannel);
    // position is tested first so that length_ - position cannot wrap, and the subtraction keeps
    // position + count from overflowing; for length 10, position 8 and count 3, 3 > 2 fails.
    if (count > 0 && (position >= length_ || count > length_ - position))
        fail(kGetValuePosition);
    return storage_.data() + channel + std::size_t{position} * channels_;
}

double* DefaultClip::writeFrames(uint32_t channel, uint32_t position, uint32_t count) {
    if (channel >= channels_)
        fail(kSetValueChannel);
    if (count > 0 && (position >= length_ || count > length_ - position))
        fail(kSetValuePosition);
    return storage_.data() + channel + std::size_t{position} * channels_;
}

// ---- ClipAdapter ------------------------------------------------------------------

void ClipAdapter::assign(const Clip&) {
    // Each operation fails with its own check number, so a view that overrides only getChannels,
    // getLength and getValue still refuses assignment, writes and reshaping.
    fail(kUnsupported, kAdapterAssign);
}
uint32_t ClipAdapter::getChannels() const {
    fail(kUnsupported, kAdapterGetChannels);
}
uint32_t ClipAdapter::getLength() const {
    fail(kUnsupported, kAdapterGetLength);
}
double ClipAdapter::getValue(uint32_t, uint32_t) const {
    fail(kUnsupported, kAdapterGetValue);
}
void ClipAdapter::setValue(uint32_t, uint32_t, const double&) {
    fail(kUnsupported, kAdapterSetValue);
}
void ClipAdapter::setLength(uint32_t) {
    fail(kUnsupported, kAdapterSetLength);
}

// ---- RangedClip -------------------------------------------------------------------

RangedClip::RangedClip(const Clip& source, uint32_t begin, uint32_t length)
    : DelegationClip(source)
    , length_(length)
    , begin_(begin) {
    const uint32_t sourceLength = source.getLength();
    // begin may equal the source length when the window is empty; length is then tested by
    // subtraction so that begin + length cannot overflow, and for a source of 100 frames, begin 90
    // and length 20, 10 < 20 fails.
    if (sourceLength < begin)
        fail("begin", kRangeBegin);
    if (sourceLength - begin < length)
        fail("length", kRangeLength);
}

double RangedClip::getValue(uint32_t channel, uint32_t position) const {
    // The sum is formed in 64 bits so that it cannot wrap; begin 90 and position 5 read source
    // frame 95.
    const uint64_t q = uint64_t{begin_} + position;
    if (q >= source().getLength())
        fail(kRangeGetValue);
    return source().getValue(channel, static_cast<uint32_t>(q));
}

} // namespace spl
