// The sites of the limiter (unit "QuenbyLimiterVST", shared by the DSP, the
// effect and its editor): the number that ends each of its event texts,
// " (QuenbyLimiterVST, N)", and each of its check messages,
// "... (at QuenbyLimiterVST, N) ".
//
// Fixed numbers, all in this one table, not source lines: what lands in a user's
// system log must not change when a line is added above a statement. Keep them
// as they are; a new event or check gets a number of its own.
#pragma once

namespace QuenbyLimiterSites {

inline constexpr const char* kUnit = "QuenbyLimiterVST";

// Checks of the DSP.
inline constexpr int kBlockLengthCheck = 24; // N not a power of two of at least 2
inline constexpr int kLengthCheck = 72;      // a block of another length than N

// Traces of the effect.
inline constexpr int kDestructorTrace = 179;
inline constexpr int kDoProcessTrace = 184;
inline constexpr int kDoParameterSetupTrace = 202;
inline constexpr int kDoComponentSetupTrace = 236;
inline constexpr int kDoComponentCleanupTrace = 246;
inline constexpr int kGetMaxReductionTrace = 251;

// Traces of the editor.
inline constexpr int kDoControlSetUpTrace = 276;

// Guards of the effect.
inline constexpr int kSetBlockSizeGuard = 143;

} // namespace QuenbyLimiterSites
