/*
 * Implements AbstractAudioEffect, the base that answers the host. Nearly every host-facing
 * operation runs inside runGuarded, so a raised error becomes an error event plus a fallback
 * answer instead of an exception. Parameters live in a vector of slots sized to numParams. Host
 * values are clamped to [0, 1] and stored atomically, and texts are copied into the host's buffers
 * within fixed limits. A processing call is first validated and run with denormals flushed; it
 * then claims the storage, prepares the input and output clips, reads the host's input, runs
 * doProcess and writes the output back.
 */
#include "framework/pluginadapter.h"

#include "framework/guard.h"
#include "framework/pluginadapter_sites.h"
#include "framework/trace.h"
#include "platform/fpu.h"
#include "spl/error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace spl {

using namespace sites;

namespace {

// This is the message of the error raised when a parameter accessor gets an index outside the
// slots.
constexpr const char* kInvalidIndex = "index value is not valid.";

constexpr const char* kUndefined = "undef";
constexpr std::size_t kParameterTextChars = kVstMaxParamStrLen;

// At most 8 characters, the rest of the first 8 bytes zero, a zero byte at [8].
void copyParameterText(const std::string& source, char* buffer) {
    // strncpy pads a shorter source with zeros but leaves a longer one unterminated, so the next
    // line adds the terminator. For example, "Frequency" becomes "Frequenc". The buffer must hold
    // kParameterTextChars + 1 bytes.
    std::strncpy(buffer, source.c_str(), kParameterTextChars);
    buffer[kParameterTextChars] = '\0';
}

// At most `maxChars` characters, then a zero byte.
void copyName(const std::string& source, char* buffer, std::size_t maxChars) {
    // The buffer must hold maxChars + 1 bytes. For example, a 40-character name with a limit of 32
    // keeps 32 characters and puts the zero byte at [32].
    const std::size_t count = std::min(source.size(), maxChars);
    std::memcpy(buffer, source.data(), count);
    buffer[count] = '\0';
}

// The parameter traces; numbers as a text stream prints them by default (%g is six
// significant digits in general notation).
void traceSetParameter(VstInt32 index, float value) {
    // The threshold is tested first, so no text is formatted while these traces are off.
    if (!traceEnabled(kTraceParameterThreshold))
        return;
    char text[96];
    // For example, 0.5 prints as "0.5" and 0.123456789 as "0.123457".
    std::snprintf(text, sizeof text, "AbstractAudioEffect::setParameter(%d, %g)",
                  static_cast<int>(index), static_cast<double>(value));
    writeEvent(platform::EventType::information, text, kPluginAdapterUnit, kSetParameterTrace);
}

void traceGetParameter(VstInt32 index) {
    if (!traceEnabled(kTraceParameterThreshold))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "AbstractAudioEffect::getParameter(%d)",
                  static_cast<int>(index));
    writeEvent(platform::EventType::information, text, kPluginAdapterUnit, kGetParameterTrace);
}

} // namespace

// The base is made with one program. The guard keeps any failure in the trace or in the parameter
// set-up inside the constructor, so construction itself does not throw.
AbstractAudioEffect::AbstractAudioEffect(audioMasterCallback audioMaster, VstInt32 numParams)
    : AudioEffectX(audioMaster, 1, numParams) {
    runGuarded(kPluginAdapterUnit, kConstructorGuard, [&] {
        traceStep("AbstractAudioEffect::AbstractAudioEffect()", kPluginAdapterUnit,
                  kConstructorTrace);
        initializeParameter();
    });
}

// Destroys the parameters held in the slots. The guard keeps any exception from leaving the
// destructor.
AbstractAudioEffect::~AbstractAudioEffect() {
    runGuarded(kPluginAdapterUnit, kDestructorGuard, [&] {
        traceStep("AbstractAudioEffect::~AbstractAudioEffect()", kPluginAdapterUnit,
                  kDestructorTrace);
        cleanParameter();
    });
}

void AbstractAudioEffect::initializeParameter() {
    runGuarded(kPluginAdapterUnit, kInitializeParameterGuard, [&] {
        traceStep("AbstractAudioEffect::initializeParameter()", kPluginAdapterUnit,
                  kInitializeParameterTrace);
        parameters.clear();
        // Clearing before resizing drops every earlier slot, so all slots start empty. A negative
        // numParams gives an empty vector.
        parameters.resize(static_cast<std::size_t>(std::max<VstInt32>(numParams, 0)));
    });
}

void AbstractAudioEffect::cleanParameter() {
    runGuarded(kPluginAdapterUnit, kCleanParameterGuard, [&] {
        traceStep("AbstractAudioEffect::cleanParameter()", kPluginAdapterUnit,
                  kCleanParameterTrace);
        // The vector keeps its size; only the slots become empty, so hostParameter answers null
        // for every index afterwards.
        for (auto& parameter : parameters)
            parameter.reset();
    });
}

bool AbstractAudioEffect::isValidParameterIndex(VstInt32 index) const {
    // Both numParams and the vector's size bound the index, so a slot is reached only when the two
    // agree that it exists.
    return index >= 0 && index < numParams && static_cast<std::size_t>(index) < parameters.size();
}

PluginParameter* AbstractAudioEffect::getPluginParameter(VstInt32 index) {
    return runGuarded(
        kPluginAdapterUnit, kGetPluginParameterGuard, static_cast<PluginParameter*>(nullptr), [&] {
            // A bad index raises an error that the guard reports, and the call answers null. A
            // valid index with an empty slot also answers null, but without an event.
            if (!isValidParameterIndex(index))
                raiseError(kInvalidIndex, kPluginAdapterUnit, kGetPluginParameterIndexCheck);
            return parameters[static_cast<std::size_t>(index)].get();
        });
}

void AbstractAudioEffect::setPluginParameter(VstInt32 index, PluginParameter* parameter) {
    runGuarded(kPluginAdapterUnit, kSetPluginParameterGuard, [&] {
        if (!isValidParameterIndex(index))
            raiseError(kInvalidIndex, kPluginAdapterUnit, kSetPluginParameterIndexCheck);
        auto& slot = parameters[static_cast<std::size_t>(index)];
        // Passing the pointer the slot already holds leaves the slot untouched. Any other pointer
        // replaces the slot's parameter through reset.
        if (slot.get() != parameter)
            slot.reset(parameter);
    });
}

// Unlike getPluginParameter, this raises nothing. Host calls with an unknown index get null
// silently, so the host-facing operations fall back to their default answers.
PluginParameter* AbstractAudioEffect::hostParameter(VstInt32 index) const {
    return isValidParameterIndex(index) ? parameters[static_cast<std::size_t>(index)].get()
                                        : nullptr;
}

// ---- Parameters seen by the host ----------------------------------------------------

void AbstractAudioEffect::setParameter(VstInt32 index, float value) {
    runGuarded(kPluginAdapterUnit, kSetParameterGuard, [&] {
        traceSetParameter(index, value);
        PluginParameter* parameter = hostParameter(index);
        if (parameter == nullptr)
            return;
        // The value is widened to double and clamped: NaN and negatives become 0.0, and values
        // above 1.0 become 1.0. For example, 1.5 is stored as 1.0 and -0.2 as 0.0.
        double stored = value;
        if (std::isnan(stored) || stored < 0.0)
            stored = 0.0;
        else if (stored > 1.0)
            stored = 1.0;
        // A relaxed store makes the write atomic but orders nothing else around it.
        parameter->normalizedValue.store(stored, std::memory_order_relaxed);
    });
}

float AbstractAudioEffect::getParameter(VstInt32 index) {
    return runGuarded(kPluginAdapterUnit, kGetParameterGuard, 0.0f, [&] {
        traceGetParameter(index);
        const PluginParameter* parameter = hostParameter(index);
        // An unknown index or an empty slot answers 0.0f.
        if (parameter == nullptr)
            return 0.0f;
        return static_cast<float>(parameter->getNormalizedValue());
    });
}

void AbstractAudioEffect::getParameterLabel(VstInt32 index, char* label) {
    runGuarded(kPluginAdapterUnit, kGetParameterLabelGuard, [&] {
        // Label, display text and name share answerParameterText and differ only in the string the
        // lambda picks.
        answerParameterText(index, label,
                            [](const PluginParameter& p) -> const std::string& { return p.label; });
    });
}

void AbstractAudioEffect::getParameterDisplay(VstInt32 index, char* text) {
    runGuarded(kPluginAdapterUnit, kGetParameterDisplayGuard, [&] {
        answerParameterText(index, text, [](const PluginParameter& p) -> const std::string& {
            return p.getDisplayText();
        });
    });
}

void AbstractAudioEffect::getParameterName(VstInt32 index, char* text) {
    runGuarded(kPluginAdapterUnit, kGetParameterNameGuard, [&] {
        answerParameterText(index, text,
                            [](const PluginParameter& p) -> const std::string& { return p.name; });
    });
}

template <typename TextOf>
void AbstractAudioEffect::answerParameterText(VstInt32 index, char* buffer, TextOf textOf) const {
    // A null buffer is left alone. An unknown index or an empty slot gets kUndefined instead of a
    // parameter text.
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
    // Only a null buffer answers false. Past that check the answer is true whatever the guard
    // reports.
    if (name == nullptr)
        return false;
    runGuarded(kPluginAdapterUnit, kGetEffectNameGuard,
               [&] { copyName(property.effectName, name, kVstMaxEffectNameLen); });
    return true;
}

bool AbstractAudioEffect::getVendorString(char* text) {
    if (text == nullptr)
        return false;
    runGuarded(kPluginAdapterUnit, kGetVendorStringGuard,
               [&] { copyName(property.vendorName, text, kVstMaxVendorStrLen); });
    return true;
}

bool AbstractAudioEffect::getProductString(char* text) {
    if (text == nullptr)
        return false;
    runGuarded(kPluginAdapterUnit, kGetProductStringGuard,
               [&] { copyName(property.productName, text, kVstMaxProductStrLen); });
    return true;
}

VstInt32 AbstractAudioEffect::getVendorVersion() {
    // If the version query fails, the host receives 0.
    return runGuarded(kPluginAdapterUnit, kGetVendorVersionGuard, VstInt32{0},
                      [&] { return property.getPluginVersionVST(); });
}

// ---- Processing -----------------------------------------------------------------------

void AbstractAudioEffect::setBlockSize(VstInt32 blockSize) {
    // The base records the size first. The clips are prepared here only while suspended and only
    // for a size between 1 and DefaultClip::kMaxLength, with processing held off by
    // whileNotProcessing.
    AudioEffectX::setBlockSize(blockSize);
    // A size the clips cannot hold is left for the processing call to report.
    if (blockSize > 0 && static_cast<uint32_t>(blockSize) <= DefaultClip::kMaxLength &&
        isSuspended())
        runGuarded(kPluginAdapterUnit, kSetBlockSizeGuard,
                   [&] { whileNotProcessing([&] { prepareBlocks(blockSize); }); });
}

void AbstractAudioEffect::suspend() {
    // The flag is cleared before the base suspends and, in resume, set only after the base
    // resumes, so it reads true only once resuming is complete. The release stores order the flag
    // after the writes that came before it.
    resumed_.store(false, std::memory_order_release);
    AudioEffectX::suspend();
}

void AbstractAudioEffect::resume() {
    AudioEffectX::resume();
    resumed_.store(true, std::memory_order_release);
}

void AbstractAudioEffect::prepareBlocks(VstInt32 frames) {
    // A zero or negative frame count gives length 0.
    const uint32_t length = frames > 0 ? static_cast<uint32_t>(frames) : 0;
    // A negative count in the record becomes a channel count DefaultClip refuses.
    const auto inputChannels = static_cast<uint32_t>(cEffect.numInputs);
    const auto outputChannels = static_cast<uint32_t>(cEffect.numOutputs);
    // New clips are made only when the block grows past the prepared capacity or a channel count
    // changes, and the capacity never shrinks. For example, after 512 frames, 256 keeps 512 and
    // 1024 makes 1024.
    if (length > preparedFrames_ || inputBlock_.getChannels() != inputChannels ||
        outputBlock_.getChannels() != outputChannels) {
        const uint32_t capacity = std::max(length, preparedFrames_);
        // Both clips are built before either is assigned, so a construction that throws leaves the
        // old clips and preparedFrames_ unchanged.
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
    // A call no host can mean (a negative frame count, no buffers) is refused
    // before it touches anything: for the effect it never happened.
    if (sampleFrames < 0 || inputs == nullptr || outputs == nullptr)
        return;
    // Denormals stay flushed for the rest of this call, doProcess included.
    const platform::ScopedDenormalFlush flushDenormals;
    const auto frames = static_cast<uint32_t>(sampleFrames);
    runGuarded(kPluginAdapterUnit, kProcessGuard, [&] {
        // A negative count in the record becomes a channel count the check refuses.
        const auto inputChannels = static_cast<uint32_t>(cEffect.numInputs);
        const auto outputChannels = static_cast<uint32_t>(cEffect.numOutputs);
        // A bad shape raises an error, which the guard reports; the call then writes nothing to
        // the host.
        DefaultClip::checkShape(frames, inputChannels);
        DefaultClip::checkShape(frames, outputChannels);
        // A host that hands no buffer for a channel gets nothing processed (an
        // empty block needs none).
        if (frames > 0) {
            // A missing channel pointer ends the call before any buffer is touched, so the host's
            // output keeps its old contents.
            for (uint32_t c = 0; c < inputChannels; ++c)
                if (inputs[c] == nullptr)
                    return;
            for (uint32_t c = 0; c < outputChannels; ++c)
                if (outputs[c] == nullptr)
                    return;
        }
        // The overload taken follows Sample, which picks the host precision for every transfer
        // below.
        const HostFrames host(inputs, outputs, inputChannels, outputChannels, frames);
        // The storage is claimed for the audio thread. While a set-up step holds it, the host
        // receives silence instead of processed audio.
        const StorageClaim claim(storageOwner_, StorageOwner::audioThread);
        if (!claim.held()) {
            // A set-up step holds the storage: this call must not touch it.
            host.writeSilence(0, frames);
            return;
        }
        processHostFrames(host);
    });
}

void AbstractAudioEffect::processHostFrames(const HostFrames& host) {
    const uint32_t frames = host.getLength();
    // The clips must match this call's frame count before the host input is copied into the input
    // clip's frames.
    prepareBlocks(static_cast<VstInt32>(frames));
    host.readInput(0, frames, inputBlock_.writeFrames(0, 0, frames));
    doProcess(inputBlock_, outputBlock_);
    // doProcess may have reshaped the output clip: every channel the host gets must
    // still hold the whole block before any sample reaches the host.
    for (uint32_t c = 0; c < host.getOutputChannels(); ++c)
        outputBlock_.readFrames(c, 0, frames);
    // The output clip's channel count is the stride. If it exceeds the host's outputs, writeOutput
    // skips the extra samples of each frame.
    host.writeOutput(0, frames, outputBlock_.readFrames(0, 0, frames), outputBlock_.getChannels());
}

void AbstractAudioEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Both precisions run the same template; only the sample type differs.
    processHostCall(inputs, outputs, sampleFrames);
}

void AbstractAudioEffect::processDoubleReplacing(double** inputs, double** outputs,
                                                 VstInt32 sampleFrames) {
    processHostCall(inputs, outputs, sampleFrames);
}

} // namespace spl
