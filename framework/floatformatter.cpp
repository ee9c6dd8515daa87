#include "framework/floatformatter.h"

#include <cmath>
#include <cstdio>

namespace spl {

namespace {

std::string generalNotation(double value) {
    // %g drops trailing zeros and the trailing point, and switches to exponent
    // notation outside 1e-4 <= |value| < 1e10.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

} // namespace

std::string FixedWidthFloatFormatter::format(double value) const {
    if (value == 0.0)
        return "0";
    // Scaling infinity never ends; NaN would fall through the loops as NaN anyway.
    if (!std::isfinite(value))
        return generalNotation(value);

    double a = std::fabs(value);
    const double sign = value / a;
    int exponent = 0;
    const double upper = std::pow(10.0, digits);
    const double lower = std::pow(10.0, digits - 1);
    // Stepwise multiplication, so that the rounding of each step is part of the
    // result (3 * 0.1 becomes 0.3, 99.95 rounds up to 100).
    while (a > upper) {
        a *= 0.1;
        ++exponent;
    }
    while (a < lower) {
        a *= 10.0;
        --exponent;
    }
    const double rounded = std::floor(a + 0.5) * std::pow(10.0, exponent) * sign;
    return generalNotation(rounded);
}

} // namespace spl
