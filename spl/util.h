// Numeric helpers of the sample library.
#pragma once

#include <cmath>
#include <cstdint>

namespace spl {

inline constexpr double kPi = 3.14159265358979323846;

// True for 2, 4, 8, ...: at least 2, and halving reaches exactly 2.
constexpr bool isPowerOfTwo(uint64_t n) noexcept {
    return n >= 2 && (n & (n - 1)) == 0;
}

// Amplitude decibels to a linear factor: 10^(0.05 * dB).
inline double decibelsToGain(double decibels) noexcept {
    return std::pow(10.0, decibels * 0.05);
}

// The logistic function 1 / (1 + e^(-a * b)).
inline double logistic(double a, double b) noexcept {
    return 1.0 / (1.0 + std::exp(-a * b));
}

} // namespace spl
