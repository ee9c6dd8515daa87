// Our limiter's three parameters in their own units, turned into the normalised
// values that select exactly the wanted list entry.
//
// The effect selects entry trunc(steps * value) of a list of steps + 1 entries,
// multiplying in single precision. A plain k / steps can land just below k and
// select k - 1, so the value is nudged up to the smallest float that selects k
// whether the product is taken in single or double precision.
#pragma once

#include "limiter/QuenbyLimiterParameters.h"

#include <cstdint>
#include <string>

namespace render {

// Parameter indices of the Quenby Limiter effects.
inline constexpr int kInGainIndex = QuenbyLimiterParameters::kInGain;
inline constexpr int kCeilingIndex = QuenbyLimiterParameters::kCeiling;
inline constexpr int kHardLimitIndex = QuenbyLimiterParameters::kHardLimit;

// The smallest float v in [0, 1] with trunc(steps * v) == entry, in both precisions.
float normalisedForEntry(int entry, int steps);
// The entry that a normalised value selects (the effect's truncating rule).
int entryForNormalised(float value, int steps);

// dB to normalised value; throws std::invalid_argument with a user-facing text
// when the level lies outside the parameter's range.
float inGainNormalised(double inGainDb);
float ceilingNormalised(double ceilingDb);
// The level in dB that a normalised value of the input gain or the ceiling selects.
double inGainDbForNormalised(float value);
double ceilingDbForNormalised(float value);

} // namespace render
