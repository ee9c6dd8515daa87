// FixedWidthFloatFormatter: a number as a short display text with `digits`
// significant digits.
//
// The value is rounded half up to `digits` significant digits and printed in
// general notation with up to 10 significant digits, trailing zeros dropped:
// with 3 digits, 19.9 -> "19.9", -20 -> "-20", 123.456 -> "123",
// 0.012345 -> "0.0123", 99.95 -> "100". Zero of either sign gives "0".
// `digits` must be at least 1. A value that is not finite is printed as it is
// ("nan", "inf", "-inf") instead of being scaled.
#pragma once

#include <cstdint>
#include <string>

namespace spl {

class FixedWidthFloatFormatter {
public:
    explicit FixedWidthFloatFormatter(int32_t digits = 3)
        : digits(digits) {}
    virtual ~FixedWidthFloatFormatter() = default;

    int32_t digits;

    std::string format(double value) const;
};

} // namespace spl
