/*
 * Wraps a libebur128 state measuring integrated loudness, loudness range and true peak. The add
 * method feeds interleaved blocks to the library; any block holding a non-finite value is first
 * copied into a reusable buffer with those values set to zero. The result method reads the three
 * figures back. Where the library reports failure or a non-finite value, it keeps -infinity, or 0
 * for the range.
 */
#include "tools/render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace render {

namespace {
ebur128_state* stateOf(void* state) {
    return static_cast<ebur128_state*>(state);
}
} // namespace

LoudnessMeter::LoudnessMeter(uint32_t channels, uint32_t sampleRate)
    : state_(ebur128_init(channels, sampleRate,
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK))
    , channels_(channels)
    , finite_(nullptr) {
    // ebur128_init returns null for a channel count or rate it cannot take, so the meter never
    // holds a null state after construction.
    if (state_ == nullptr)
        throw std::runtime_error("the loudness meter takes no " + std::to_string(channels) +
                                 " channels at " + std::to_string(sampleRate) + " Hz");
    if (channels == 1)
        ebur128_set_channel(stateOf(state_), 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() {
    ebur128_state* state = stateOf(state_);
    ebur128_destroy(&state);
    std::free(finite_);
}

void LoudnessMeter::add(const double* interleaved, uint32_t frames) {
    const std::size_t values = std::size_t{frames} * channels_;
    const bool allFinite =
        std::all_of(interleaved, interleaved + values, [](double x) { return std::isfinite(x); });
    if (!allFinite) {
        // The scratch buffer only grows; a later, smaller block reuses it, so realloc runs only
        // when a block is larger than any seen before.
        if (frames > finiteFrames_) {
            double* grown = static_cast<double*>(std::realloc(finite_, values * sizeof(double)));
            if (grown == nullptr)
                throw std::bad_alloc();
            finite_ = grown;
            finiteFrames_ = frames;
        }
        for (std::size_t i = 0; i < values; ++i)
            finite_[i] = std::isfinite(interleaved[i]) ? interleaved[i] : 0.0;
        // From here the library reads the zero-filled copy instead of the caller's samples.
        interleaved = finite_;
    }
    ebur128_add_frames_double(stateOf(state_), interleaved, frames);
}

Loudness LoudnessMeter::result() const {
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    Loudness loudness{minusInfinity, 0.0, minusInfinity};
    double value = 0.0;
    if (ebur128_loudness_global(stateOf(state_), &value) == EBUR128_SUCCESS && std::isfinite(value))
        loudness.integratedLufs = value;
    if (ebur128_loudness_range(stateOf(state_), &value) == EBUR128_SUCCESS && std::isfinite(value))
        loudness.rangeLu = value;
    double peak = 0.0;
    // The true peak is the largest linear peak over all channels; channels whose query fails are
    // skipped.
    for (uint32_t c = 0; c < channels_; ++c)
        if (ebur128_true_peak(stateOf(state_), c, &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
    // A zero peak keeps -infinity; for example, a linear peak of 2.0 gives about +6.02 dBTP.
    if (peak > 0.0)
        loudness.truePeakDbtp = 20.0 * std::log10(peak);
    return loudness;
}

} // namespace render
