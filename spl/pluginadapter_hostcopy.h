// Copying between the host's channel buffers and the adapter's clips, for both
// host precisions (float and double).
//
// The host hands one buffer per channel; clips are interleaved, so channel c of
// a clip is read and written at a stride of the clip's channel count. Samples that
// are not finite (NaN, +-infinity) are replaced by 0.0: on the way in also in the
// host's own input buffer, on the way out in what the host receives, including a
// finite double that is too large for a float.
//
// Both directions check the clip spans first (the checks and numbers of
// DefaultClip::readFrames / writeFrames) and then copy, so a failed check leaves
// every host buffer as it was. Hot loops: no allocation, no virtual call.
#pragma once

#include "spl/clip.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace spl {

// A sample as the host receives it: finite, representable, else 0.
template <typename Sample>
Sample toHostSample(double value) noexcept;

template <>
inline float toHostSample<float>(double value) noexcept {
    // The comparison also rejects NaN; a too large double never reaches the narrowing.
    return std::fabs(value) <= double{FLT_MAX} ? static_cast<float>(value) : 0.0f;
}
template <>
inline double toHostSample<double>(double value) noexcept {
    return std::isfinite(value) ? value : 0.0;
}

// Copies `frames` frames of the host's channels 0 .. block.getChannels() - 1 into
// the block (which must hold at least `frames` frames); non-finite input samples
// become 0.0 in both places.
template <typename Sample>
void copyFromHost(Sample* const* inputs, DefaultClip& block, uint32_t frames) {
    if (frames == 0)
        return;
    const uint32_t channels = block.getChannels();
    for (uint32_t c = 0; c < channels; ++c)
        block.writeFrames(c, 0, frames);
    for (uint32_t c = 0; c < channels; ++c) {
        Sample* in = inputs[c];
        double* out = block.writeFrames(c, 0, frames);
        // Copy first, noting whether anything was not finite (no branch per
        // sample); only then, rarely, mend the samples in both places.
        bool allFinite = true;
        for (uint32_t f = 0; f < frames; ++f) {
            const Sample x = in[f];
            allFinite &= std::fabs(x) <= std::numeric_limits<Sample>::max();
            out[std::size_t{f} * channels] = static_cast<double>(x);
        }
        if (allFinite)
            continue;
        for (uint32_t f = 0; f < frames; ++f) {
            if (!std::isfinite(in[f])) {
                in[f] = 0;
                out[std::size_t{f} * channels] = 0.0;
            }
        }
    }
}

// Copies `frames` frames of the block's channels 0 .. channels - 1 to the host.
template <typename Sample>
void copyToHost(const DefaultClip& block, Sample* const* outputs, uint32_t channels,
                uint32_t frames) {
    if (frames == 0)
        return;
    for (uint32_t c = 0; c < channels; ++c)
        block.readFrames(c, 0, frames);
    const uint32_t stride = block.getChannels();
    for (uint32_t c = 0; c < channels; ++c) {
        const double* in = block.readFrames(c, 0, frames);
        Sample* out = outputs[c];
        for (uint32_t f = 0; f < frames; ++f)
            out[f] = toHostSample<Sample>(in[std::size_t{f} * stride]);
    }
}

} // namespace spl
