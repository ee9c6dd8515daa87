// Numeric helpers of the sample library.
#pragma once

#include <cmath>
#include <cstdint>

// Every build rounds alike, so that all give the same samples bit for bit. On
// 32-bit x86 that takes SSE2 arithmetic (-msse2 -mfpmath=sse): the x87 unit keeps
// intermediates in 80 bits and rounds differently.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds need -msse2 -mfpmath=sse (cmake/toolchains/mingw-w64-i686.cmake)"
#endif

namespace spl {

inline constexpr double kPi = 3.14159265358979323846;

// True for 2, 4, 8, ...: at least 2, and halving reaches exactly 2.
constexpr bool isPowerOfTwo(uint64_t n) noexcept {
    return n >= 2 && (n & (n - 1)) == 0;
}

// Amplitude decibels to a linear factor: 10^(0.05 * dB). The levels of the
// 0.1 dB grid from -20 to +20 dB (k * 0.1 for whole k, as level lists are built)
// come from a table of the correctly rounded factors, the same with any C
// library, so that builds for other systems give the same samples bit for bit;
// C libraries round std::pow differently in rare cases. Any other level is
// std::pow(10.0, 0.05 * dB).
double decibelsToGain(double decibels) noexcept;

// The logistic function 1 / (1 + e^(-a * b)).
inline double logistic(double a, double b) noexcept {
    return 1.0 / (1.0 + std::exp(-a * b));
}

} // namespace spl
