// The limiter's three parameters as a host, the editor and the tools address
// them: their indices, names and value lists. Format-free (no host-interface
// type), so the effect, its editor and the offline renderer share this one
// definition.
//
// A level parameter's list runs from firstStep to lastStep in steps of
// kDecibelStep dB (entry k holds step firstStep + k); a host's normalised value
// v selects entry trunc(steps * v), so 0.0 selects the first entry and only 1.0
// the last.
#pragma once

namespace QuenbyLimiterParameters {

// Indices, fixed: hosts store values by index, and the editor's controls carry
// these numbers as their tags.
inline constexpr int kInGain = 0;
inline constexpr int kCeiling = 1;
inline constexpr int kHardLimit = 2;
inline constexpr int kCount = 3;

inline constexpr const char* kInGainName = "InGain";
inline constexpr const char* kCeilingName = "Ceiling";
inline constexpr const char* kHardLimitName = "HardLimit";
inline constexpr const char* kDecibelLabel = "dB";
inline constexpr const char* kDisableText = "disable";
inline constexpr const char* kEnableText = "enable";

inline constexpr double kDecibelStep = 0.1;

struct DecibelList {
    int firstStep; // in kDecibelStep units
    int lastStep;
    double defaultNormalized;

    constexpr int steps() const { return lastStep - firstStep; } // entries - 1
    constexpr double minDb() const { return firstStep * kDecibelStep; }
    constexpr double maxDb() const { return lastStep * kDecibelStep; }
};

inline constexpr DecibelList kInGainList{0, 200, 0.0};     // 0 .. 20 dB, default 0 dB
inline constexpr DecibelList kCeilingList{-200, 0, 1.0};   // -20 .. 0 dB, default 0 dB
inline constexpr double kHardLimitDefaultNormalized = 0.0; // "disable"

} // namespace QuenbyLimiterParameters
