// Copying between the host's channel buffers and interleaved double-precision
// frames, for both host precisions (float and double).
//
// The host hands one buffer per channel; clips and frame buffers are interleaved,
// so channel c is read and written at a stride of their channel count. Samples that
// are not finite (NaN, +-infinity) are replaced by 0.0: on the way in also in the
// host's own input buffer, on the way out in what the host receives, including a
// finite double that is too large for a float.
//
// Callers check their ranges first, so that a failed check leaves every host
// buffer as it was. Hot loops: no allocation, no virtual call.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace spl {

// A sample as the host receives it: finite and representable, else 0.
//
// The test is made on the bits: for a double with its sign cleared, the order of
// the bit patterns is the order of the values, with infinity and NaN above every
// finite value. Integer compares and masks keep loops over many samples
// branch-free, so they vectorise (a floating-point compare would not, as it may
// raise the invalid flag for NaN).
inline double keepBelow(double value, uint64_t largestBits) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t keep = (bits & 0x7FFFFFFFFFFFFFFFu) <= largestBits ? ~uint64_t{0} : 0;
    bits &= keep;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

template <typename Sample>
Sample toHostSample(double value) noexcept;

template <>
inline float toHostSample<float>(double value) noexcept {
    constexpr uint64_t kLargestFloatBits = 0x47EFFFFFE0000000u; // FLT_MAX as a double
    return static_cast<float>(keepBelow(value, kLargestFloatBits));
}
template <>
inline double toHostSample<double>(double value) noexcept {
    constexpr uint64_t kLargestDoubleBits = 0x7FEFFFFFFFFFFFFFu; // DBL_MAX
    return keepBelow(value, kLargestDoubleBits);
}

// 1 when the sample is NaN or infinite, else 0: the exponent bits are all set.
// An integer test, so that loops over many samples stay branch-free and vectorise.
inline uint32_t nonFinite(float x) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u;
}
inline uint32_t nonFinite(double x) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u;
}

// The stereo cases, the ones hosts use, both channels per frame in one loop.
// They are vectorised, twice as wide on processors with AVX2 (chosen at load).
// Interleaves two host channels into `out`; answers 1 when any sample was not
// finite (the samples are copied as they are).
uint32_t interleaveStereo(const float* left, const float* right, double* out,
                          uint32_t frames) noexcept;
uint32_t interleaveStereo(const double* left, const double* right, double* out,
                          uint32_t frames) noexcept;
// Splits interleaved stereo samples into two host channels, each sample as
// toHostSample gives it.
void splitStereo(const double* in, float* left, float* right, uint32_t frames) noexcept;
void splitStereo(const double* in, double* left, double* right, uint32_t frames) noexcept;

// Copies `frames` frames, from frame `from` on, of the host's channels
// 0 .. channels - 1 into `out`, interleaved at `channels` samples per frame;
// non-finite input samples become 0.0 in both places.
template <typename Sample>
void readFromHost(Sample* const* inputs, uint32_t channels, uint32_t from, uint32_t frames,
                  double* out) noexcept {
    if (frames == 0)
        return;
    // Copy first, noting whether anything was not finite; only then, rarely, mend
    // the samples in both places. The stereo loop handles both channels per frame.
    uint32_t bad = 0;
    if (channels == 2) {
        bad = interleaveStereo(inputs[0] + from, inputs[1] + from, out, frames);
    } else {
        for (uint32_t c = 0; c < channels; ++c) {
            const Sample* in = inputs[c] + from;
            for (uint32_t f = 0; f < frames; ++f) {
                bad |= nonFinite(in[f]);
                out[std::size_t{f} * channels + c] = static_cast<double>(in[f]);
            }
        }
    }
    if (bad == 0)
        return;
    for (uint32_t c = 0; c < channels; ++c) {
        Sample* in = inputs[c] + from;
        for (uint32_t f = 0; f < frames; ++f) {
            if (nonFinite(in[f])) {
                in[f] = 0;
                out[std::size_t{f} * channels + c] = 0.0;
            }
        }
    }
}

// Writes `frames` frames of `in` (interleaved at `stride` samples per frame) to
// the host's channels 0 .. channels - 1 from frame `from` on, each sample as
// toHostSample gives it. stride >= channels.
template <typename Sample>
void writeToHost(const double* in, uint32_t stride, Sample* const* outputs, uint32_t channels,
                 uint32_t from, uint32_t frames) noexcept {
    if (frames == 0)
        return;
    if (channels == 2 && stride == 2) {
        splitStereo(in, outputs[0] + from, outputs[1] + from, frames);
        return;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        Sample* out = outputs[c] + from;
        for (uint32_t f = 0; f < frames; ++f)
            out[f] = toHostSample<Sample>(in[std::size_t{f} * stride + c]);
    }
}

} // namespace spl
