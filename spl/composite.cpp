// The composite views declared in clip.h.
#include "spl/clip.h"

#include "spl/clip_checks.h"

namespace spl {

using namespace clipcheck;

// Both inputs must match in length and channel count, so the sum is defined at every position.
AddClip::AddClip(const Clip& first, const Clip& second)
    : first_(first)
    , second_(second) {
    if (first.getLength() != second.getLength())
        fail(kAddLength);
    if (first.getChannels() != second.getChannels())
        fail(kAddChannels);
}

// Checking first_ alone suffices because the constructor made both inputs the same size.
double AddClip::getValue(uint32_t channel, uint32_t position) const {
    if (channel >= first_.getChannels())
        fail(kAddGetValueChannel);
    if (position >= first_.getLength())
        fail(kAddGetValuePosition);
    return first_.getValue(channel, position) + second_.getValue(channel, position);
}

ConcatClip::ConcatClip(const Clip& first, const Clip& second)
    : first_(first)
    , second_(second) {
    if (first.getChannels() != second.getChannels())
        fail(kConcatChannels);
}

double ConcatClip::getValue(uint32_t channel, uint32_t position) const {
    const uint32_t firstLength = first_.getLength();
    // Positions past the first clip continue in the second: with a first length of 10, position 12
    // reads position 2 of second_.
    if (position < firstLength)
        return first_.getValue(channel, position);
    return second_.getValue(channel, position - firstLength);
}

CrossfadeClip::CrossfadeClip(const Clip& from, const Clip& to)
    : from_(from)
    , to_(to) {
    if (from.getLength() < 1)
        fail(kCrossfadeFromEmpty);
    if (to.getLength() < 1)
        fail(kCrossfadeToEmpty);
    if (from.getLength() != to.getLength())
        fail(kCrossfadeLength);
    if (from.getChannels() != to.getChannels())
        fail(kCrossfadeChannels);
}

// Linear fade: with length 4, position 0 gives only from_, position 2 the mean of both, and
// position 3 still a quarter of from_.
double CrossfadeClip::getValue(uint32_t channel, uint32_t position) const {
    const double t = static_cast<double>(position) / static_cast<double>(getLength());
    const double a = from_.getValue(channel, position);
    const double b = to_.getValue(channel, position);
    return b * t + a * (1.0 - t);
}

double ReverseClip::getValue(uint32_t channel, uint32_t position) const {
    const uint32_t length = source().getLength();
    // Checked first, since the unsigned index below would wrap past the end; with length 5,
    // position 1 reads position 3.
    if (position >= length)
        fail("position", kReversePosition);
    return source().getValue(channel, length - position - 1);
}

UpsampledClip::UpsampledClip(const Clip& source, uint32_t factor)
    : DelegationClip(source)
    , factor_(factor) {
    // A factor of 0 would divide by zero on every read.
    if (factor < 1)
        fail(kUpsampleFactor);
}

double UpsampledClip::getValue(uint32_t channel, uint32_t position) const {
    // Zero insertion: with factor 3, position 6 reads source position 2 and position 7 gives 0.0.
    if (position % factor_ != 0)
        return 0.0;
    return source().getValue(channel, position / factor_);
}

double StereoClip::getValue(uint32_t channel, uint32_t position) const {
    // Each side reads channel 0 of its own clip; any other channel fails.
    if (channel == 0)
        return left_.getValue(0, position);
    if (channel == 1)
        return right_.getValue(0, position);
    fail("NO arrival", kStereoChannel);
}

double MidSideClip::getValue(uint32_t channel, uint32_t position) const {
    // 1/sqrt(2).
    constexpr double kHalfPowerGain = 0.7071067811865475;
    // Mid is the scaled sum of channels 0 and 1, side (below) their scaled difference; inputs of
    // 1.0 and 1.0 give about 1.414 and 0.
    if (channel == 0)
        return (source().getValue(0, position) + source().getValue(1, position)) * kHalfPowerGain;
    if (channel == 1)
        return (source().getValue(0, position) - source().getValue(1, position)) * kHalfPowerGain;
    fail("no arrival", kMidSideChannel);
}

} // namespace spl
