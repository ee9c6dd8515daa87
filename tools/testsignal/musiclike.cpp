#include "tools/testsignal/musiclike.h"

#include <algorithm>
#include <cmath>

namespace testsignal {

namespace {

// Small, fast, portable generator (xorshift32): the sequence is fixed by the seed.
class Noise {
public:
    explicit Noise(uint32_t seed)
        : state(seed != 0 ? seed : 0x9E3779B9u) {}
    // Uniform in [-1, 1).
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state;
};

constexpr double kTwoPi = 6.283185307179586;

} // namespace

std::vector<double> musicLikeStereo(uint32_t frames, const MusicLikeOptions& options) {
    const double rate = options.sampleRate;
    Noise noise(options.seed);
    std::vector<double> out(std::size_t{frames} * 2, 0.0);

    // A chord progression: four chords of three partials each, one per bar.
    static const double kChords[4][3] = {{220.00, 277.18, 329.63},
                                         {196.00, 246.94, 293.66},
                                         {174.61, 220.00, 261.63},
                                         {164.81, 207.65, 246.94}};
    const auto barFrames = static_cast<uint32_t>(rate * 2.0);
    const auto beatFrames = barFrames / 4;

    double kickPhase = 0.0;
    for (uint32_t f = 0; f < frames; ++f) {
        const uint32_t bar = (f / barFrames) % 4;
        const double t = static_cast<double>(f) / rate;
        const double barTime = static_cast<double>(f % barFrames) / rate;
        const double chordEnvelope = 0.35 * std::exp(-0.8 * barTime);
        double left = 0.0;
        double right = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double partial = std::sin(kTwoPi * kChords[bar][k] * t) * chordEnvelope;
            left += partial * (k == 2 ? 0.6 : 1.0);
            right += partial * (k == 0 ? 0.6 : 1.0);
        }
        // Kick on every beat: a falling sine with a fast decay, loud enough to
        // overshoot full scale together with the chord.
        const uint32_t beatPosition = f % beatFrames;
        const double beatTime = static_cast<double>(beatPosition) / rate;
        if (beatPosition == 0)
            kickPhase = 0.0;
        const double kickFrequency = 50.0 + 120.0 * std::exp(-30.0 * beatTime);
        kickPhase += kTwoPi * kickFrequency / rate;
        const double kick = std::sin(kickPhase) * std::exp(-9.0 * beatTime);
        // Snare on beats 2 and 4: filtered noise burst.
        const bool snareBeat = ((f / beatFrames) % 2) == 1;
        const double snare = snareBeat ? noise.next() * 0.5 * std::exp(-25.0 * beatTime) : 0.0;
        const double hiss = noise.next() * 0.003;

        const double peak = options.peakLevel;
        left += kick * (peak - 0.6) + snare * 0.9 + hiss;
        right += kick * (peak - 0.6) * 0.95 + snare + hiss;
        out[std::size_t{f} * 2] = left;
        out[std::size_t{f} * 2 + 1] = right;
    }
    return out;
}

} // namespace testsignal
