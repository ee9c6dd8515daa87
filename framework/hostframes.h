// HostFrames: one host processing call as an effect that moves frames between the
// host and storage of its own (FIFOs) sees it.
//
// It stands for the host's channel buffers, in either host precision, and
// converts between them and interleaved double-precision frames with the
// adapter's rules: an input sample that is not finite (NaN, +-infinity) becomes
// 0.0, also in the host's own buffer; an output sample reaches the host as 0.0
// when it is not finite or, for a single-precision host, too large for a float.
//
// Conventions and invariants:
// - Frame ranges are positions in the host's block, [from, from + count); a range
//   beyond the block raises "assertion error (at pluginadapter, N) " (N 132 for
//   input, 142 for output) before any sample moves.
// - Hosts may process in place (an output buffer that is also an input buffer):
//   read every input frame you need before writing any output frame.
// - Input frames are interleaved at the input channel count, output frames at
//   the output channel count unless a stride is given.
// - The stereo case runs the conversion kernels of hostframes_kernels.h, in the
//   build chosen for the processor when the object is made (once per call).
// - Audio thread only; no allocation, lock or system call.
#pragma once

#include <cstdint>

namespace spl {

struct HostKernelSet;

class HostFrames {
public:
    HostFrames(float* const* inputs, float* const* outputs, uint32_t inputChannels,
               uint32_t outputChannels, uint32_t frames);
    HostFrames(double* const* inputs, double* const* outputs, uint32_t inputChannels,
               uint32_t outputChannels, uint32_t frames);

    uint32_t getLength() const { return frames_; }
    uint32_t getInputChannels() const { return inputChannels_; }
    uint32_t getOutputChannels() const { return outputChannels_; }

    // Copies input frames [from, from + count) into `frames`.
    void readInput(uint32_t from, uint32_t count, double* frames) const;
    // Writes `count` frames from `frames` to output frames [from, from + count);
    // `stride` is the samples per frame in `frames` (0: the output channel count;
    // otherwise at least that).
    void writeOutput(uint32_t from, uint32_t count, const double* frames,
                     uint32_t stride = 0) const;
    // Writes silence to output frames [from, from + count).
    void writeSilence(uint32_t from, uint32_t count) const;

private:
    void checkRange(uint32_t from, uint32_t count, int check) const;

    float* const* floatInputs_ = nullptr;
    float* const* floatOutputs_ = nullptr;
    double* const* doubleInputs_ = nullptr;
    double* const* doubleOutputs_ = nullptr;
    const HostKernelSet* kernels_;
    uint32_t inputChannels_;
    uint32_t outputChannels_;
    uint32_t frames_;
};

} // namespace spl
