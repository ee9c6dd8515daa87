// Deterministic music-like stereo material for benchmarks, tests and demos:
// chords of decaying partials, drum-like transients and a little noise, with
// peaks above 0 dBFS, so that a limiter has real work to do. The same seed
// always gives the same samples on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace testsignal {

struct MusicLikeOptions {
    double sampleRate = 44100.0;
    uint32_t seed = 1;
    // Linear peak level the loudest transients reach (1.0 is 0 dBFS).
    double peakLevel = 1.8;
};

// `frames` stereo frames, interleaved L R L R ...
std::vector<double> musicLikeStereo(uint32_t frames, const MusicLikeOptions& options = {});

} // namespace testsignal
