/*
 * Unit tests for the three-significant-digit float formatter and for PluginParameter. The
 * formatter cases pin exact texts for negative zero, rounding carries, large and tiny values,
 * infinities and every tenth from -20 to 20. The parameter tests fill the value and text lists in
 * step with fillTenths and set normalizedValue directly. They expect the index to be
 * normalizedValue times the step count, truncated and kept inside the list, and every reader to
 * follow that one index. Fewer than two entries must give fixed fallback answers, and lists of
 * unequal length must make every reader throw the same runtime_error.
 */
#include "framework/floatformatter.h"
#include "framework/pluginparameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using spl::FixedWidthFloatFormatter;
using spl::PluginParameter;

// Beyond three digits the integer part is filled with zeros rather than switching to exponent
// form, so 123456 prints as 123000, while 0.012345 keeps three digits after its leading zeros.
TEST(FixedWidthFloatFormatter, RoundsToThreeSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.1 + 0.1, "0.3"},
        {3 * 0.1, "0.3"},
        {0.1, "0.1"},
        {-0.1, "-0.1"},
        {10.0, "10"},
        {10.1, "10.1"},
        {19.9, "19.9"},
        {-19.9, "-19.9"},
        {20.0, "20"},
        {-20.0, "-20"},
        {123.456, "123"},
        {0.012345, "0.0123"},
        {99.95, "100"},   // the rounding carry gives a fourth digit
        {1000.0, "1000"}, // exactly 10^digits is not scaled down
        {123456.0, "123000"},
        {std::numeric_limits<double>::infinity(), "inf"}, // must not hang
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Three significant digits: 123.456 keeps "123" and 19.9 keeps "19.9", while 99.95 rounds up
    // past the third digit.
    const FixedWidthFloatFormatter formatter(3);
    for (const auto& c : cases)
        EXPECT_EQ(formatter.format(c.value), c.text) << "value " << c.value;
}

// The texts one decimal place apart from -20 to 20, whether the caller computes the
// values as k / 10 or as k * 0.1.
TEST(FixedWidthFloatFormatter, GivesExactTextsForTheTenthsLists) {
    const FixedWidthFloatFormatter formatter(3);
    // Two runs of 201 values each: k from 0 to 200 gives 0 to 20, and k from -200 to 0 gives -20
    // to 0, so zero is checked from both sides.
    for (const int first : {0, -200}) {
        for (int k = first; k <= first + 200; ++k) {
            const int magnitude = std::abs(k);
            std::string expected = (k < 0 ? "-" : "") + std::to_string(magnitude / 10);
            if (magnitude % 10 != 0)
                expected += "." + std::to_string(magnitude % 10);
            // k / 10.0 and k * 0.1 can differ in the last bit (3 * 0.1 lies just above 0.3), and
            // both must give the same text.
            EXPECT_EQ(formatter.format(k / 10.0), expected);
            EXPECT_EQ(formatter.format(k * 0.1), expected);
            // The widest text in these lists is five characters, as in "-19.9".
            EXPECT_LE(expected.size(), 5u);
        }
    }
}

// Pushes value k / 10 and its formatted text together, so entry k of texts always belongs to entry
// k of values; a count of 0 leaves both lists empty.
void fillTenths(PluginParameter& parameter, int count) {
    const FixedWidthFloatFormatter formatter(3);
    for (int k = 0; k < count; ++k) {
        parameter.values.push_back(k / 10.0);
        parameter.texts.push_back(formatter.format(k / 10.0));
    }
}

TEST(PluginParameter, MapsNormalizedValueByTruncation) {
    const struct {
        int count;
        double normalized;
        int32_t index;
    } cases[] = {
        {201, 0.0, 0},
        {201, 0.5, 100},
        {201, 0.9999, 199},
        {201, 1.0, 200},
        {201, 0.7f, 139}, // 0.7 as a 32-bit float lies just below 0.7
        {2, 0.99, 0},
        {2, 1.0, 1},
        // Values the adapter never stores but an effect can assign directly:
        // the index stays inside the list.
        {201, 1.5, 200},
        {201, -0.3, 0},
        {201, std::numeric_limits<double>::quiet_NaN(), 0},
        {201, std::numeric_limits<double>::infinity(), 200},
    };
    for (const auto& c : cases) {
        PluginParameter parameter;
        fillTenths(parameter, c.count);
        parameter.normalizedValue = c.normalized;
        SCOPED_TRACE(testing::Message() << c.count << " entries, value " << c.normalized);
        // The step count is one less than the entry count: 201 entries give 200 steps, so 0.5 maps
        // to 0.5 * 200 = 100 and 0.9999 to 199.98, truncated to 199.
        EXPECT_EQ(parameter.getStepCount(), c.count - 1);
        // Index, value and text are all checked against the same entry, so every reader must use
        // one and the same truncation.
        EXPECT_EQ(parameter.getCurrentIndex(), c.index);
        EXPECT_EQ(parameter.getCurrentValue(), parameter.values[c.index]);
        EXPECT_EQ(parameter.getDisplayText(), parameter.texts[c.index]);
    }
}

// The value is read back as stored, the widened 0.7f, and not snapped to entry 139's position 139
// / 200 = 0.695.
TEST(PluginParameter, KeepsTheStoredValueUnsnapped) {
    PluginParameter parameter;
    fillTenths(parameter, 201);
    parameter.normalizedValue = 0.7f;
    EXPECT_EQ(parameter.getNormalizedValue(), double{0.7f});
    EXPECT_TRUE(parameter.hasValueList());
}

// With 0 or 1 entries there is no step between entries. The test still expects a step count of 1,
// index 0, value 0.0, normalized value 0.0 (although 0.8 was stored) and the text "error".
TEST(PluginParameter, AnswersFallbacksWithFewerThanTwoEntries) {
    for (const int count : {0, 1}) {
        PluginParameter parameter;
        fillTenths(parameter, count);
        parameter.normalizedValue = 0.8;
        SCOPED_TRACE(count);
        EXPECT_EQ(parameter.getValueCount(), static_cast<std::size_t>(count));
        EXPECT_FALSE(parameter.hasValueList());
        EXPECT_EQ(parameter.getStepCount(), 1);
        EXPECT_EQ(parameter.getCurrentIndex(), 0);
        EXPECT_EQ(parameter.getCurrentValue(), 0.0);
        EXPECT_EQ(parameter.getNormalizedValue(), 0.0);
        EXPECT_EQ(parameter.getDisplayText(), "error");
    }
}

// Three values against two texts: each of the seven readers, even getValueCount, must throw rather
// than answer.
TEST(PluginParameter, EveryReaderChecksTheListLengths) {
    PluginParameter parameter;
    parameter.values = {0.0, 1.0, 2.0};
    parameter.texts = {"0", "1"};
    const std::function<void()> readers[] = {
        [&] { parameter.getValueCount(); },   [&] { parameter.hasValueList(); },
        [&] { parameter.getStepCount(); },    [&] { parameter.getCurrentIndex(); },
        [&] { parameter.getCurrentValue(); }, [&] { parameter.getNormalizedValue(); },
        [&] { parameter.getDisplayText(); },
    };
    for (const auto& read : readers) {
        try {
            read();
            // Reached only when the reader returned normally instead of throwing.
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "assertion error (at pluginadapter, 62) ");
        }
    }
}

} // namespace
