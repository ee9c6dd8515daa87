// The sites of the effect framework (unit "pluginadapter"): the number that ends
// each of its event texts, " (pluginadapter, N)", and each of its check messages,
// "... (at pluginadapter, N) ".
//
// They are fixed numbers, all in this one table, not source lines: what lands in
// a user's system log must not change when a line is added above a statement.
// Keep them as they are; a new event or check gets a number of its own.
#pragma once

namespace spl::sites {

inline constexpr const char* kPluginAdapterUnit = "pluginadapter";

// Checks (the runtime error's "(at pluginadapter, N) ").
inline constexpr int kParameterListLengthCheck = 62;
inline constexpr int kGetPluginParameterIndexCheck = 105;
inline constexpr int kSetPluginParameterIndexCheck = 115;
inline constexpr int kHostInputRangeCheck = 132;
inline constexpr int kHostOutputRangeCheck = 142;

// Traces of construction, destruction and setup steps.
inline constexpr int kEffectPropertyTrace = 8;
inline constexpr int kGetPluginVersionTrace = 12;
inline constexpr int kConstructorTrace = 67;
inline constexpr int kDestructorTrace = 74;
inline constexpr int kInitializeParameterTrace = 81;
inline constexpr int kCleanParameterTrace = 89;

// Parameter traces.
inline constexpr int kSetParameterTrace = 126;
inline constexpr int kGetParameterTrace = 141;

// Guards: where a failure inside the operation is caught and reported.
inline constexpr int kConstructorGuard = 66;
inline constexpr int kDestructorGuard = 73;
inline constexpr int kInitializeParameterGuard = 80;
inline constexpr int kCleanParameterGuard = 88;
inline constexpr int kGetPluginParameterGuard = 100;
inline constexpr int kSetPluginParameterGuard = 108;
inline constexpr int kSetParameterGuard = 125;
inline constexpr int kGetParameterGuard = 140;
inline constexpr int kGetParameterLabelGuard = 150;
inline constexpr int kGetParameterDisplayGuard = 157;
inline constexpr int kGetParameterNameGuard = 165;
inline constexpr int kGetEffectNameGuard = 187;
inline constexpr int kGetVendorStringGuard = 194;
inline constexpr int kGetProductStringGuard = 201;
inline constexpr int kGetVendorVersionGuard = 206;
inline constexpr int kSetBlockSizeGuard = 215;
inline constexpr int kProcessGuard = 243;

} // namespace spl::sites
