#include "framework/hostframes.h"

#include "framework/pluginadapter_hostcopy.h"
#include "framework/pluginadapter_sites.h"
#include "spl/error.h"

#include <algorithm>

namespace spl {

HostFrames::HostFrames(float* const* inputs, float* const* outputs, uint32_t inputChannels,
                       uint32_t outputChannels, uint32_t frames)
    : floatInputs_(inputs)
    , floatOutputs_(outputs)
    , inputChannels_(inputChannels)
    , outputChannels_(outputChannels)
    , frames_(frames) {
}

HostFrames::HostFrames(double* const* inputs, double* const* outputs, uint32_t inputChannels,
                       uint32_t outputChannels, uint32_t frames)
    : doubleInputs_(inputs)
    , doubleOutputs_(outputs)
    , inputChannels_(inputChannels)
    , outputChannels_(outputChannels)
    , frames_(frames) {
}

void HostFrames::checkRange(uint32_t from, uint32_t count, int check) const {
    if (from > frames_ || count > frames_ - from)
        raiseError(kAssertionError, sites::kPluginAdapterUnit, check);
}

void HostFrames::readInput(uint32_t from, uint32_t count, double* frames) const {
    checkRange(from, count, sites::kHostInputRangeCheck);
    if (floatInputs_ != nullptr)
        readFromHost(floatInputs_, inputChannels_, from, count, frames);
    else
        readFromHost(doubleInputs_, inputChannels_, from, count, frames);
}

void HostFrames::writeOutput(uint32_t from, uint32_t count, const double* frames,
                             uint32_t stride) const {
    checkRange(from, count, sites::kHostOutputRangeCheck);
    const uint32_t samplesPerFrame = std::max(stride, outputChannels_);
    if (floatOutputs_ != nullptr)
        writeToHost(frames, samplesPerFrame, floatOutputs_, outputChannels_, from, count);
    else
        writeToHost(frames, samplesPerFrame, doubleOutputs_, outputChannels_, from, count);
}

void HostFrames::writeSilence(uint32_t from, uint32_t count) const {
    checkRange(from, count, sites::kHostOutputRangeCheck);
    if (count == 0)
        return;
    for (uint32_t c = 0; c < outputChannels_; ++c) {
        if (floatOutputs_ != nullptr)
            std::fill_n(floatOutputs_[c] + from, count, 0.0f);
        else
            std::fill_n(doubleOutputs_[c] + from, count, 0.0);
    }
}

} // namespace spl
