// Our limiter's three parameters in their own units, turned into the normalised
// values that select exactly the wanted list entry.
//
// The effect selects entry trunc(steps * value) of a list of steps + 1 entries,
// multiplying in single precision. A plain k / steps can land just below k and
// select k - 1, so the value is nudged up to the smallest float that selects k
// whether the product is taken in single or double precision.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// Parameter indices of the Quenby Limiter effects, and their unique ids.
inline constexpr int kInGainIndex = 0;
inline constexpr int kCeilingIndex = 1;
inline constexpr int kHardLimitIndex = 2;
inline constexpr const char* kStandardUniqueId = "Zr4k";
inline constexpr const char* kLowLatencyUniqueId = "Zr4m";

// Both dB lists hold 201 entries, 0.1 dB apart.
inline constexpr int kDecibelSteps = 200;
inline constexpr double kInGainMinDb = 0.0;
inline constexpr double kInGainMaxDb = 20.0;
inline constexpr double kCeilingMinDb = -20.0;
inline constexpr double kCeilingMaxDb = 0.0;

// The smallest float v in [0, 1] with trunc(steps * v) == entry, in both precisions.
float normalisedForEntry(int entry, int steps);
// The entry that a normalised value selects (the effect's truncating rule).
int entryForNormalised(float value, int steps);

// dB to normalised value; throws std::invalid_argument with a user-facing text
// when the level lies outside the parameter's range.
float inGainNormalised(double inGainDb);
float ceilingNormalised(double ceilingDb);
// The input gain in dB that a normalised value of parameter 0 selects.
double inGainDbForNormalised(float value);

} // namespace render
