/*
 * Converts between the host's separate channel buffers and interleaved double frames for one
 * processing call. Each constructor fills only the pointer pair of its own precision, and every
 * method picks its path by testing which pair is set. Each public method first checks its frame
 * range and only then moves samples. Two channels go through the stereo kernels chosen when the
 * object is made; any other count runs a plain loop per channel. Input mending and output clamping
 * follow the same sample rules in both paths.
 */
#include "framework/hostframes.h"

#include "framework/hostframes_kernels.h"
#include "framework/pluginadapter_sites.h"
#include "spl/error.h"

#include <algorithm>
#include <cstddef>

namespace spl {

namespace {

// These overloads let the templates below reach the kernel that matches their sample type without
// a branch.
uint32_t interleaveStereo(const HostKernelSet& kernels, const float* left, const float* right,
                          double* frames, uint32_t count) noexcept {
    return kernels.interleaveFloat(left, right, frames, count);
}
uint32_t interleaveStereo(const HostKernelSet& kernels, const double* left, const double* right,
                          double* frames, uint32_t count) noexcept {
    return kernels.interleaveDouble(left, right, frames, count);
}
void splitStereo(const HostKernelSet& kernels, const double* frames, float* left, float* right,
                 uint32_t count) noexcept {
    kernels.splitFloat(frames, left, right, count);
}
void splitStereo(const HostKernelSet& kernels, const double* frames, double* left, double* right,
                 uint32_t count) noexcept {
    kernels.splitDouble(frames, left, right, count);
}

// Copies `count` frames, from frame `from` on, of the host's channels
// 0 .. channels - 1 into `out`, interleaved at `channels` samples per frame;
// non-finite input samples become 0.0 in both places.
template <typename Sample>
void readFromHost(const HostKernelSet& kernels, Sample* const* inputs, uint32_t channels,
                  uint32_t from, uint32_t count, double* out) noexcept {
    // An empty range returns before any channel pointer is read or offset.
    if (count == 0)
        return;
    // Copy first, noting whether anything was not finite; only then, rarely, mend
    // the samples in both places.
    uint32_t bad = 0;
    // In the stereo case the kernel copies the samples and reports 1 or 0. Any other count runs
    // the generic loop, which ORs together each sample's non-finite flag.
    if (channels == 2) {
        bad = interleaveStereo(kernels, inputs[0] + from, inputs[1] + from, out, count);
    } else {
        for (uint32_t c = 0; c < channels; ++c) {
            const Sample* in = inputs[c] + from;
            for (uint32_t f = 0; f < count; ++f) {
                bad |= nonFinite(in[f]);
                // With 3 channels, channel 1 of frame 2 lands at out[2 * 3 + 1] = out[7].
                out[std::size_t{f} * channels + c] = static_cast<double>(in[f]);
            }
        }
    }
    // This is the usual case: every sample was finite, so no second pass is needed.
    if (bad == 0)
        return;
    // The copy already holds the bad values. This pass finds them again by position and zeroes
    // each one both in the host's buffer and in `out`.
    for (uint32_t c = 0; c < channels; ++c) {
        Sample* in = inputs[c] + from;
        for (uint32_t f = 0; f < count; ++f) {
            if (nonFinite(in[f])) {
                in[f] = 0;
                out[std::size_t{f} * channels + c] = 0.0;
            }
        }
    }
}

// Writes `count` frames of `in` (interleaved at `stride` samples per frame) to
// the host's channels 0 .. channels - 1 from frame `from` on, each sample as
// toHostSample gives it. stride >= channels.
template <typename Sample>
void writeToHost(const HostKernelSet& kernels, const double* in, uint32_t stride,
                 Sample* const* outputs, uint32_t channels, uint32_t from,
                 uint32_t count) noexcept {
    if (count == 0)
        return;
    // The kernels assume exactly two samples per frame, so a wider stride takes the generic loop
    // even for two channels.
    if (channels == 2 && stride == 2) {
        splitStereo(kernels, in, outputs[0] + from, outputs[1] + from, count);
        return;
    }
    // With a stride above the channel count, the extra samples of each frame are skipped. For
    // example, with stride 3 and 2 channels, samples 0 and 1 of each frame are written and sample
    // 2 is not.
    for (uint32_t c = 0; c < channels; ++c) {
        Sample* out = outputs[c] + from;
        for (uint32_t f = 0; f < count; ++f)
            out[f] = toHostSample<Sample>(in[std::size_t{f} * stride + c]);
    }
}

} // namespace

// The kernel set is looked up once per object, that is, once per processing call. The
// double-precision pointers stay null, which marks this object as single precision.
HostFrames::HostFrames(float* const* inputs, float* const* outputs, uint32_t inputChannels,
                       uint32_t outputChannels, uint32_t frames)
    : floatInputs_(inputs)
    , floatOutputs_(outputs)
    , kernels_(&hostKernels())
    , inputChannels_(inputChannels)
    , outputChannels_(outputChannels)
    , frames_(frames) {
}

HostFrames::HostFrames(double* const* inputs, double* const* outputs, uint32_t inputChannels,
                       uint32_t outputChannels, uint32_t frames)
    : doubleInputs_(inputs)
    , doubleOutputs_(outputs)
    , kernels_(&hostKernels())
    , inputChannels_(inputChannels)
    , outputChannels_(outputChannels)
    , frames_(frames) {
}

// The range is tested as count > frames_ - from, after from <= frames_ is known, so the sum never
// wraps. For example, with from 10, count UINT32_MAX and frames 16, the check fails, whereas from
// + count would wrap to 9 and pass.
void HostFrames::checkRange(uint32_t from, uint32_t count, int check) const {
    if (from > frames_ || count > frames_ - from)
        raiseError(kAssertionError, sites::kPluginAdapterUnit, check);
}

void HostFrames::readInput(uint32_t from, uint32_t count, double* frames) const {
    checkRange(from, count, sites::kHostInputRangeCheck);
    if (floatInputs_ != nullptr)
        readFromHost(*kernels_, floatInputs_, inputChannels_, from, count, frames);
    else
        readFromHost(*kernels_, doubleInputs_, inputChannels_, from, count, frames);
}

void HostFrames::writeOutput(uint32_t from, uint32_t count, const double* frames,
                             uint32_t stride) const {
    checkRange(from, count, sites::kHostOutputRangeCheck);
    // A stride of 0, or any stride below the output channel count, becomes that count. For
    // example, stride 0 with 2 outputs gives 2.
    const uint32_t samplesPerFrame = std::max(stride, outputChannels_);
    if (floatOutputs_ != nullptr)
        writeToHost(*kernels_, frames, samplesPerFrame, floatOutputs_, outputChannels_, from,
                    count);
    else
        writeToHost(*kernels_, frames, samplesPerFrame, doubleOutputs_, outputChannels_, from,
                    count);
}

void HostFrames::writeSilence(uint32_t from, uint32_t count) const {
    checkRange(from, count, sites::kHostOutputRangeCheck);
    if (count == 0)
        return;
    // Zeros are representable in both precisions, so they are written directly, not through
    // toHostSample.
    for (uint32_t c = 0; c < outputChannels_; ++c) {
        if (floatOutputs_ != nullptr)
            std::fill_n(floatOutputs_[c] + from, count, 0.0f);
        else
            std::fill_n(doubleOutputs_[c] + from, count, 0.0);
    }
}

} // namespace spl
