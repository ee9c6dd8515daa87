#include "tools/render/parameters.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace render {

namespace {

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

int decibelEntry(double db, double minDb, double maxDb, const char* option) {
    // Half a step of tolerance, so that -0.04 still means 0 dB.
    if (!std::isfinite(db) || db < minDb - 0.05 || db > maxDb + 0.05)
        throw std::invalid_argument(std::string(option) + " " + levelText(db) + " dB is outside " +
                                    levelText(minDb) + " .. " + levelText(maxDb) + " dB");
    return static_cast<int>(std::lround((db - minDb) * 10.0));
}

} // namespace

float normalisedForEntry(int entry, int steps) {
    if (entry >= steps)
        return 1.0f;
    float value = static_cast<float>(entry) / static_cast<float>(steps);
    while (!selects(value, entry, steps))
        value = std::nextafter(value, 2.0f);
    return value;
}

int entryForNormalised(float value, int steps) {
    return static_cast<int>(static_cast<int64_t>(static_cast<float>(steps) * value));
}

float inGainNormalised(double inGainDb) {
    return normalisedForEntry(decibelEntry(inGainDb, kInGainMinDb, kInGainMaxDb, "--in-gain"),
                              kDecibelSteps);
}

float ceilingNormalised(double ceilingDb) {
    return normalisedForEntry(decibelEntry(ceilingDb, kCeilingMinDb, kCeilingMaxDb, "--ceiling"),
                              kDecibelSteps);
}

double inGainDbForNormalised(float value) {
    return kInGainMinDb + 0.1 * entryForNormalised(value, kDecibelSteps);
}

} // namespace render
