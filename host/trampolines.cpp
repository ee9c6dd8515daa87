/*
 * Routes each C call that a host makes on an AEffect record to the AudioEffect held in the
 * record's object field. Each trampoline looks the effect up, forwards the call, and swallows any
 * exception, so nothing unwinds into the host. A null record or object answers 0 or does nothing.
 * installTrampolines writes all six into the record's function slots.
 */
#include "host/trampolines.h"

#include "host/audioeffect.h"

namespace host {
namespace {

AudioEffect* effectOf(AEffect* record) noexcept {
    // A null record gives null without reading object, so every trampoline can test one pointer.
    return record != nullptr ? static_cast<AudioEffect*>(record->object) : nullptr;
}

QUENBY_HOST_ENTRY VstIntPtr dispatchTrampoline(AEffect* record, VstInt32 opcode, VstInt32 index,
                                               VstIntPtr value, void* ptr, float opt) {
    AudioEffect* effect = effectOf(record);
    if (effect == nullptr) {
        return 0;
    }
    VstIntPtr answer = 0;
    try {
        answer = effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        // A throwing dispatcher answers 0, but the effClose check below still runs.
        answer = 0;
    }
    // Checked after the call so the effect handles effClose before it is deleted; the answer
    // becomes 1 even when the dispatcher threw.
    if (opcode == effClose) {
        // The record lives inside the effect, so it dies here too.
        delete effect;
        return 1;
    }
    return answer;
}

QUENBY_HOST_ENTRY void processTrampoline(AEffect* record, float** inputs, float** outputs,
                                         VstInt32 sampleFrames) {
    if (AudioEffect* effect = effectOf(record)) {
        try {
            effect->process(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

QUENBY_HOST_ENTRY void processReplacingTrampoline(AEffect* record, float** inputs, float** outputs,
                                                  VstInt32 sampleFrames) {
    if (AudioEffect* effect = effectOf(record)) {
        try {
            effect->processReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

QUENBY_HOST_ENTRY void processDoubleReplacingTrampoline(AEffect* record, double** inputs,
                                                        double** outputs, VstInt32 sampleFrames) {
    if (AudioEffect* effect = effectOf(record)) {
        try {
            effect->processDoubleReplacing(inputs, outputs, sampleFrames);
        } catch (...) {
        }
    }
}

QUENBY_HOST_ENTRY void setParameterTrampoline(AEffect* record, VstInt32 index, float value) {
    if (AudioEffect* effect = effectOf(record)) {
        try {
            effect->setParameter(index, value);
        } catch (...) {
        }
    }
}

QUENBY_HOST_ENTRY float getParameterTrampoline(AEffect* record, VstInt32 index) {
    if (AudioEffect* effect = effectOf(record)) {
        try {
            return effect->getParameter(index);
        } catch (...) {
        }
    }
    // Reached for a null record or object, and when getParameter threw.
    return 0.0f;
}

} // namespace

void installTrampolines(AEffect& record) noexcept {
    record.dispatcher = dispatchTrampoline;
    record.process = processTrampoline;
    record.setParameter = setParameterTrampoline;
    record.getParameter = getParameterTrampoline;
    record.processReplacing = processReplacingTrampoline;
    record.processDoubleReplacing = processDoubleReplacingTrampoline;
}

} // namespace host
