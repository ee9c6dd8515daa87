// A deterministic music-like stereo test signal, interleaved (L0 R0 L1 R1 ...):
// notes made of decaying partials, panned differently per channel, with percussive
// noise bursts, a stretch of digital silence and peaks well above 0 dBFS.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testsignal {

// Small linear congruential generator: the same numbers on every platform.
class Lcg {
public:
    explicit Lcg(uint32_t seed)
        : state_(seed * 2654435761u + 1u) {}

    // Uniform in [0, 1).
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 16777216.0;
    }

private:
    uint32_t state_;
};

inline std::vector<double> makeMusicSignal(uint32_t frames, uint32_t seed,
                                           double sampleRate = 44100.0) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr int kPartials = 5;
    std::vector<double> out(std::size_t{frames} * 2, 0.0);
    Lcg random(seed);

    // Notes: a new one every 0.1 to 0.5 s, each ringing for up to 1.5 s.
    for (double start = 0.0; start < frames; start += sampleRate * (0.1 + 0.4 * random.next())) {
        const double fundamental = 55.0 * std::pow(2.0, std::floor(random.next() * 48.0) / 12.0);
        const double level = 0.2 + 0.9 * random.next();
        const double pan = random.next();
        const double decayPerSecond = 1.5 + 6.0 * random.next();
        const auto first = static_cast<uint32_t>(start);
        const uint32_t last =
            std::min<uint32_t>(frames, first + static_cast<uint32_t>(1.5 * sampleRate));
        for (uint32_t p = first; p < last; ++p) {
            const double t = (p - first) / sampleRate;
            const double attack = std::min(1.0, t * 200.0);
            const double envelope = level * attack * std::exp(-decayPerSecond * t);
            double v = 0.0;
            for (int k = 1; k <= kPartials; ++k)
                v += std::sin(2.0 * kPi * fundamental * k * t + k) / k;
            out[2 * std::size_t{p}] += envelope * v * (1.0 - pan);
            out[2 * std::size_t{p} + 1] += envelope * v * pan;
        }
    }

    // Percussive bursts: short decaying noise, loud, mostly on one side.
    for (double start = 0.05 * sampleRate; start < frames;
         start += sampleRate * (0.2 + 0.3 * random.next())) {
        const double level = 1.0 + 2.0 * random.next();
        const double side = random.next();
        const auto first = static_cast<uint32_t>(start);
        const uint32_t last =
            std::min<uint32_t>(frames, first + static_cast<uint32_t>(0.05 * sampleRate));
        for (uint32_t p = first; p < last; ++p) {
            const double envelope =
                level * std::exp(-static_cast<double>(p - first) / (0.006 * sampleRate));
            const double noise = 2.0 * random.next() - 1.0;
            out[2 * std::size_t{p}] += envelope * noise * side;
            out[2 * std::size_t{p} + 1] += envelope * noise * (1.0 - side);
        }
    }

    // Digital silence in the middle (a tenth of the signal).
    const uint32_t silenceFirst = frames / 2;
    const uint32_t silenceLast = silenceFirst + frames / 10;
    for (std::size_t i = 2 * std::size_t{silenceFirst}; i < 2 * std::size_t{silenceLast}; ++i)
        out[i] = 0.0;
    return out;
}

} // namespace testsignal
