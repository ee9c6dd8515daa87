#include "framework/pluginadapter.h"

#include "platform/fpu.h"
#include "spl/error.h"
#include "framework/guard.h"
#include "framework/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Sites of this file: the unit name and the line of the emitting statement.
#define ADAPTER_TRACE(text) traceStep(text, kPluginAdapterUnit, __LINE__)
#define ADAPTER_GUARDED(...) runGuarded(kPluginAdapterUnit, __LINE__, __VA_ARGS__)

namespace spl {

namespace {

constexpr const char* kInvalidIndex = "index value is not valid.";
constexpr int kGetPluginParameterIndexCheck = 105;
constexpr int kSetPluginParameterIndexCheck = 115;

constexpr const char* kUndefined = "undef";
constexpr std::size_t kParameterTextChars = kVstMaxParamStrLen;

// At most 8 characters, the rest of the first 8 bytes zero, a zero byte at [8].
void copyParameterText(const std::string& source, char* buffer) {
    std::strncpy(buffer, source.c_str(), kParameterTextChars);
    buffer[kParameterTextChars] = '\0';
}

// At most `maxChars` characters, then a zero byte.
void copyName(const std::string& source, char* buffer, std::size_t maxChars) {
    const std::size_t count = std::min(source.size(), maxChars);
    std::memcpy(buffer, source.data(), count);
    buffer[count] = '\0';
}

// The parameter traces; numbers as a text stream prints them by default (%g is six
// significant digits in general notation).
void traceSetParameter(VstInt32 index, float value, int line) {
    if (!traceEnabled(kTraceParameterThreshold))
        return;
    char text[96];
    std::snprintf(text, sizeof text, "AbstractAudioEffect::setParameter(%d, %g)",
                  static_cast<int>(index), static_cast<double>(value));
    writeEvent(platform::EventType::information, text, kPluginAdapterUnit, line);
}

void traceGetParameter(VstInt32 index, int line) {
    if (!traceEnabled(kTraceParameterThreshold))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "AbstractAudioEffect::getParameter(%d)",
                  static_cast<int>(index));
    writeEvent(platform::EventType::information, text, kPluginAdapterUnit, line);
}

} // namespace

AbstractAudioEffect::AbstractAudioEffect(audioMasterCallback audioMaster, VstInt32 numParams)
    : AudioEffectX(audioMaster, 1, numParams) {
    ADAPTER_GUARDED([&] {
        ADAPTER_TRACE("AbstractAudioEffect::AbstractAudioEffect()");
        initializeParameter();
    });
}

AbstractAudioEffect::~AbstractAudioEffect() {
    ADAPTER_GUARDED([&] {
        ADAPTER_TRACE("AbstractAudioEffect::~AbstractAudioEffect()");
        cleanParameter();
    });
}

void AbstractAudioEffect::initializeParameter() {
    ADAPTER_GUARDED([&] {
        ADAPTER_TRACE("AbstractAudioEffect::initializeParameter()");
        parameters.clear();
        parameters.resize(static_cast<std::size_t>(std::max<VstInt32>(numParams, 0)));
    });
}

void AbstractAudioEffect::cleanParameter() {
    ADAPTER_GUARDED([&] {
        ADAPTER_TRACE("AbstractAudioEffect::cleanParameter()");
        for (auto& parameter : parameters)
            parameter.reset();
    });
}

bool AbstractAudioEffect::isValidParameterIndex(VstInt32 index) const {
    return index >= 0 && index < numParams && static_cast<std::size_t>(index) < parameters.size();
}

PluginParameter* AbstractAudioEffect::getPluginParameter(VstInt32 index) {
    return ADAPTER_GUARDED(static_cast<PluginParameter*>(nullptr), [&] {
        if (!isValidParameterIndex(index))
            raiseError(kInvalidIndex, kPluginAdapterUnit, kGetPluginParameterIndexCheck);
        return parameters[static_cast<std::size_t>(index)].get();
    });
}

void AbstractAudioEffect::setPluginParameter(VstInt32 index, PluginParameter* parameter) {
    ADAPTER_GUARDED([&] {
        if (!isValidParameterIndex(index))
            raiseError(kInvalidIndex, kPluginAdapterUnit, kSetPluginParameterIndexCheck);
        auto& slot = parameters[static_cast<std::size_t>(index)];
        if (slot.get() != parameter)
            slot.reset(parameter);
    });
}

PluginParameter* AbstractAudioEffect::hostParameter(VstInt32 index) const {
    return isValidParameterIndex(index) ? parameters[static_cast<std::size_t>(index)].get()
                                        : nullptr;
}

// ---- Parameters seen by the host ----------------------------------------------------

void AbstractAudioEffect::setParameter(VstInt32 index, float value) {
    ADAPTER_GUARDED([&] {
        traceSetParameter(index, value, __LINE__);
        PluginParameter* parameter = hostParameter(index);
        if (parameter == nullptr)
            return;
        double stored = value;
        if (std::isnan(stored) || stored < 0.0)
            stored = 0.0;
        else if (stored > 1.0)
            stored = 1.0;
        parameter->normalizedValue.store(stored, std::memory_order_relaxed);
    });
}

float AbstractAudioEffect::getParameter(VstInt32 index) {
    return ADAPTER_GUARDED(0.0f, [&] {
        traceGetParameter(index, __LINE__);
        const PluginParameter* parameter = hostParameter(index);
        if (parameter == nullptr)
            return 0.0f;
        return static_cast<float>(parameter->getNormalizedValue());
    });
}

void AbstractAudioEffect::getParameterLabel(VstInt32 index, char* label) {
    ADAPTER_GUARDED([&] {
        answerParameterText(index, label,
                            [](const PluginParameter& p) -> const std::string& { return p.label; });
    });
}

void AbstractAudioEffect::getParameterDisplay(VstInt32 index, char* text) {
    ADAPTER_GUARDED([&] {
        answerParameterText(index, text, [](const PluginParameter& p) -> const std::string& {
            return p.getDisplayText();
        });
    });
}

void AbstractAudioEffect::getParameterName(VstInt32 index, char* text) {
    ADAPTER_GUARDED([&] {
        answerParameterText(index, text,
                            [](const PluginParameter& p) -> const std::string& { return p.name; });
    });
}

template <typename TextOf>
void AbstractAudioEffect::answerParameterText(VstInt32 index, char* buffer, TextOf textOf) const {
    if (buffer == nullptr)
        return;
    const PluginParameter* parameter = hostParameter(index);
    if (parameter == nullptr)
        std::strcpy(buffer, kUndefined);
    else
        copyParameterText(textOf(*parameter), buffer);
}

// ---- Identity -------------------------------------------------------------------------

bool AbstractAudioEffect::getEffectName(char* name) {
    if (name == nullptr)
        return false;
    ADAPTER_GUARDED([&] { copyName(property.effectName, name, kVstMaxEffectNameLen); });
    return true;
}

bool AbstractAudioEffect::getVendorString(char* text) {
    if (text == nullptr)
        return false;
    ADAPTER_GUARDED([&] { copyName(property.vendorName, text, kVstMaxVendorStrLen); });
    return true;
}

bool AbstractAudioEffect::getProductString(char* text) {
    if (text == nullptr)
        return false;
    ADAPTER_GUARDED([&] { copyName(property.productName, text, kVstMaxProductStrLen); });
    return true;
}

VstInt32 AbstractAudioEffect::getVendorVersion() {
    return ADAPTER_GUARDED(VstInt32{0}, [&] { return property.getPluginVersionVST(); });
}

// ---- Processing -----------------------------------------------------------------------

void AbstractAudioEffect::setBlockSize(VstInt32 blockSize) {
    AudioEffectX::setBlockSize(blockSize);
    // A size the clips cannot hold is left for the processing call to report.
    if (blockSize > 0 && static_cast<uint32_t>(blockSize) <= DefaultClip::kMaxLength)
        ADAPTER_GUARDED([&] { prepareBlocks(blockSize); });
}

void AbstractAudioEffect::prepareBlocks(VstInt32 frames) {
    const uint32_t length = frames > 0 ? static_cast<uint32_t>(frames) : 0;
    // A negative count in the record becomes a channel count DefaultClip refuses.
    const auto inputChannels = static_cast<uint32_t>(cEffect.numInputs);
    const auto outputChannels = static_cast<uint32_t>(cEffect.numOutputs);
    if (length > preparedFrames_ || inputBlock_.getChannels() != inputChannels ||
        outputBlock_.getChannels() != outputChannels) {
        const uint32_t capacity = std::max(length, preparedFrames_);
        DefaultClip input(capacity, inputChannels);
        DefaultClip output(capacity, outputChannels);
        inputBlock_ = std::move(input);
        outputBlock_ = std::move(output);
        preparedFrames_ = capacity;
    }
    // The input is overwritten from the host before anyone reads it; the output
    // starts silent, as doProcess expects.
    inputBlock_.replaceInterleaved(std::size_t{length} * inputChannels);
    outputBlock_.setLength(length);
}

template <typename Sample>
void AbstractAudioEffect::processHostCall(Sample** inputs, Sample** outputs,
                                          VstInt32 sampleFrames) {
    const platform::ScopedDenormalFlush flushDenormals;
    const uint32_t frames = sampleFrames > 0 ? static_cast<uint32_t>(sampleFrames) : 0;
    ADAPTER_GUARDED([&] {
        // A negative count in the record becomes a channel count the check refuses.
        const auto inputChannels = static_cast<uint32_t>(cEffect.numInputs);
        const auto outputChannels = static_cast<uint32_t>(cEffect.numOutputs);
        DefaultClip::checkShape(frames, inputChannels);
        DefaultClip::checkShape(frames, outputChannels);
        if (frames > 0) {
            // A host that hands no buffer for a channel gets nothing processed.
            if (inputs == nullptr || outputs == nullptr)
                return;
            for (uint32_t c = 0; c < inputChannels; ++c)
                if (inputs[c] == nullptr)
                    return;
            for (uint32_t c = 0; c < outputChannels; ++c)
                if (outputs[c] == nullptr)
                    return;
        }
        processHostFrames(HostFrames(inputs, outputs, inputChannels, outputChannels, frames));
    });
}

void AbstractAudioEffect::processHostFrames(const HostFrames& host) {
    const uint32_t frames = host.getLength();
    prepareBlocks(static_cast<VstInt32>(frames));
    host.readInput(0, frames, inputBlock_.writeFrames(0, 0, frames));
    doProcess(inputBlock_, outputBlock_);
    // doProcess may have reshaped the output clip: every channel the host gets must
    // still hold the whole block before any sample reaches the host.
    for (uint32_t c = 0; c < host.getOutputChannels(); ++c)
        outputBlock_.readFrames(c, 0, frames);
    host.writeOutput(0, frames, outputBlock_.readFrames(0, 0, frames), outputBlock_.getChannels());
}

void AbstractAudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    processHostCall(inputs, outputs, sampleFrames);
}

void AbstractAudioEffect::processDoubleReplacing(double** inputs, double** outputs,
                                                 VstInt32 sampleFrames) {
    processHostCall(inputs, outputs, sampleFrames);
}

} // namespace spl
