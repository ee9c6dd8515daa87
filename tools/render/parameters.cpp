/*
 * Converts between limiter levels in dB, list entries and normalised parameter values. A level is
 * range-checked and rounded to an entry, and that entry becomes the smallest float that selects
 * it. A normalised value maps back through the same truncating rule.
 */
#include "tools/render/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace render {

namespace {

using QuenbyLimiterParameters::DecibelList;
using QuenbyLimiterParameters::kCeilingList;
using QuenbyLimiterParameters::kDecibelStep;
using QuenbyLimiterParameters::kInGainList;

// True when trunc(steps * value) equals entry for both the float product and the double product;
// the casts to int64_t truncate toward zero.
bool selects(float value, int entry, int steps) {
    const auto single = static_cast<int64_t>(static_cast<float>(steps) * value);
    const auto twice = static_cast<int64_t>(static_cast<double>(steps) * value);
    return single == entry && twice == entry;
}

std::string levelText(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", db);
    return text;
}

int decibelEntry(double db, const DecibelList& list, const char* option) {
    // Half a step of tolerance, so that -0.04 still means 0 dB.
    const double halfStep = kDecibelStep / 2;
    if (!std::isfinite(db) || db < list.minDb() - halfStep || db > list.maxDb() + halfStep)
        throw std::invalid_argument(std::string(option) + " " + levelText(db) + " dB is outside " +
                                    levelText(list.minDb()) + " .. " + levelText(list.maxDb()) +
                                    " dB");
    // Rounded to the nearest entry and then clamped, because the half-step tolerance lets db lie
    // up to half a step beyond either end. For example, maxDb plus half a step gives steps + 0.5,
    // which lround makes steps + 1.
    const auto entry = static_cast<int>(std::lround((db - list.minDb()) / kDecibelStep));
    return std::clamp(entry, 0, list.steps());
}

} // namespace

float normalisedForEntry(int entry, int steps) {
    // The top entry is exactly 1.0, since steps * 1 truncates to steps in either precision.
    if (entry >= steps)
        return 1.0f;
    float value = static_cast<float>(entry) / static_cast<float>(steps);
    // Steps up one float at a time until both products truncate to entry.
    while (!selects(value, entry, steps))
        value = std::nextafter(value, 2.0f);
    return value;
}

int entryForNormalised(float value, int steps) {
    return static_cast<int>(static_cast<int64_t>(static_cast<float>(steps) * value));
}

float inGainNormalised(double inGainDb) {
    return normalisedForEntry(decibelEntry(inGainDb, kInGainList, "--in-gain"),
                              kInGainList.steps());
}

float ceilingNormalised(double ceilingDb) {
    return normalisedForEntry(decibelEntry(ceilingDb, kCeilingList, "--ceiling"),
                              kCeilingList.steps());
}

// The entry index is offset by the list's firstStep, and the sum is scaled by kDecibelStep.
double inGainDbForNormalised(float value) {
    return (kInGainList.firstStep + entryForNormalised(value, kInGainList.steps())) * kDecibelStep;
}

double ceilingDbForNormalised(float value) {
    return (kCeilingList.firstStep + entryForNormalised(value, kCeilingList.steps())) *
           kDecibelStep;
}

} // namespace render
