// The renderer's demo material: the project's deterministic music-like stereo
// signal (chords with envelopes, drum-like transients, peaks above 0 dBFS),
// written as a 32-bit float WAVE file at 44.1 kHz.
#pragma once

#include <string>

namespace render {

inline constexpr double kDemoSampleRate = 44100.0;

// Writes the file complete or not at all; throws std::runtime_error.
void writeDemoFile(const std::string& path, double seconds);

} // namespace render
