// Loudness of a stream as EBU R128 measures it, through libebur128: integrated
// loudness (LUFS), loudness range (LU) and true peak (dBTP, 4x oversampled at
// 44.1/48 kHz). A mono stream counts as played on both loudspeakers (dual mono).
// Non-copyable owner of the library's state; one thread at a time.
#pragma once

#include <cstdint>

namespace render {

struct Loudness {
    // -infinity where there is nothing to measure (silence, too short a file).
    double integratedLufs;
    double rangeLu;
    double truePeakDbtp;
};

class LoudnessMeter {
public:
    // Throws std::runtime_error when the library refuses the format.
    LoudnessMeter(uint32_t channels, uint32_t sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Non-finite samples are measured as silence.
    void add(const double* interleaved, uint32_t frames);
    Loudness result() const;

private:
    void* state_; // the library's ebur128_state
    uint32_t channels_;
    double* finite_; // kept for non-finite input, sized on first need
    uint32_t finiteFrames_ = 0;
};

} // namespace render
