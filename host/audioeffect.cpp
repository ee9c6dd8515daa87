/*
 * Implements the base effect behind one AEffect record. The constructor fills the record and
 * stores this instance in its object field, and dispatcher turns each host opcode into a virtual
 * call that subclasses override. Calls toward the host go through callHost, which answers 0 when
 * there is no callback. The text getters here only write empty texts, and the *2string helpers
 * format numbers into a host buffer of maxLen bytes.
 */
#include "host/audioeffect.h"

#include "host/trampolines.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Writes an empty text when the host gave a buffer.
void clearText(char* text) {
    if (text != nullptr) {
        text[0] = '\0';
    }
}

// The default unique id of an effect that has not set its own.
constexpr VstInt32 kDefaultUniqueId = fourCharCode("NoEf");
constexpr VstInt32 kIdentifyAnswer = fourCharCode("NvEf");

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster)
    , numPrograms(numPrograms)
    , numParams(numParams)
    , cEffect() {
    // Zeroing first leaves every field not set below at 0, including the reserved words and
    // future.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    // This runs after the memset, which would otherwise wipe whatever it writes into the record.
    host::installTrampolines(cEffect);
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // Lets the effect instance be found from the record pointer the host passes in.
    cEffect.object = this;
    cEffect.uniqueID = kDefaultUniqueId;
    cEffect.version = 1;
}

AudioEffect::~AudioEffect() {
    // Deletes whichever editor setEditor stored last; deleting null does nothing.
    delete editor;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    // Keeps effFlagsHasEditor in step with whether an editor is set.
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state) {
        cEffect.flags |= flag;
    } else {
        // Clearing ANDs with the complement: flags 0x11 with flag 0x10 leaves 0x01.
        cEffect.flags &= ~flag;
    }
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    // With no callback, every host query returns 0, and getMasterVersion turns that into 1.
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    // Opcodes that write through ptr do nothing when the host passes null.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // The whole value is compared: one that only a cut to 32 bits would bring
        // below the count names no program.
        if (value >= std::numeric_limits<VstInt32>::min() && value < numPrograms) {
            setProgram(static_cast<VstInt32>(value));
        }
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text != nullptr) {
            setProgramName(text);
        }
        return 0;
    case effGetProgramName:
        if (text != nullptr) {
            getProgramName(text);
        }
        return 0;
    case effGetParamLabel:
        if (text != nullptr) {
            getParameterLabel(index, text);
        }
        return 0;
    case effGetParamDisplay:
        if (text != nullptr) {
            getParameterDisplay(index, text);
        }
        return 0;
    case effGetParamName:
        if (text != nullptr) {
            getParameterName(index, text);
        }
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        // Zero suspends; any nonzero value resumes, not only 1.
        if (value == 0) {
            suspend();
        } else {
            resume();
        }
        return 0;
    case effEditGetRect:
        if (editor != nullptr && ptr != nullptr) {
            // The host's pointer is where the editor stores its rectangle's address; 1 tells the
            // host that one was supplied.
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        }
        return 0;
    case effEditOpen:
        if (editor != nullptr) {
            return editor->open(ptr) ? 1 : 0;
        }
        return 0;
    case effEditClose:
        if (editor != nullptr) {
            editor->close();
        }
        return 0;
    case effEditIdle:
        if (editor != nullptr) {
            editor->idle();
        }
        return 0;
    case effIdentify:
        // The same fixed code is returned whatever index, value or ptr hold.
        return kIdentifyAnswer;
    case effGetChunk:
        if (ptr != nullptr) {
            // The index is passed on as a flag that is true for any nonzero value.
            return getChunk(static_cast<void**>(ptr), index != 0);
        }
        return 0;
    case effSetChunk:
        // Unlike effGetChunk, ptr is passed on even when it is null, and value is cut to 32 bits.
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    // The effect's own value changes first, then the host is told; the value travels in opt, the
    // float argument.
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::getProgramName(char* name) {
    clearText(name);
}

void AudioEffect::getParameterLabel(VstInt32 /*index*/, char* label) {
    clearText(label);
}

void AudioEffect::getParameterDisplay(VstInt32 /*index*/, char* text) {
    clearText(text);
}

void AudioEffect::getParameterName(VstInt32 /*index*/, char* text) {
    clearText(text);
}

VstInt32 AudioEffect::getMasterVersion() {
    const VstIntPtr version = callHost(audioMasterVersion);
    // No host, or a host that answers 0, counts as version 1.
    return version != 0 ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() {
    callHost(audioMasterIdle);
}

bool AudioEffect::isInputConnected(VstInt32 input) {
    return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(VstInt32 output) {
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen) {
    // Zero and negative gains print -oo because their logarithm is not finite; otherwise 0.5 gives
    // 20 * log10(0.5), about -6.02.
    if (value <= 0.0f) {
        if (text != nullptr && maxLen > 0) {
            std::snprintf(text, static_cast<size_t>(maxLen), "%s", "-oo");
        }
        return;
    }
    float2string(20.0f * std::log10(value), text, maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen) {
    // The argument is a period in samples: 100 samples at 44100 Hz give 441.00, and zero samples
    // print 0.00 instead of dividing by zero.
    float2string(samples != 0.0f ? sampleRate / samples : 0.0f, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen) {
    // 441 samples at 44100 Hz give 10.00 ms; a sample rate of 0 prints 0.00 instead of dividing.
    float2string(sampleRate != 0.0f ? samples * 1000.0f / sampleRate : 0.0f, text, maxLen);
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) {
    if (text != nullptr && maxLen > 0) {
        // maxLen is the whole buffer including the NUL, so at most maxLen - 1 characters are
        // written: 123.456 with maxLen 5 becomes 123. (four characters).
        std::snprintf(text, static_cast<size_t>(maxLen), "%.2f", static_cast<double>(value));
    }
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen) {
    if (text != nullptr && maxLen > 0) {
        std::snprintf(text, static_cast<size_t>(maxLen), "%d", static_cast<int>(value));
    }
}
