// STAND-IN EFFECT: lets the host shell build and load before the limiter
// effect exists. Delete this file (and its line in limiter/CMakeLists.txt)
// when the real effect and its createEffectInstance land; do not extend it.
//
// StandInEffect: a minimal AudioEffectX with the product's identity, two
// inputs and two outputs, the build's block length as latency and the three
// parameter names. Its output is silence. Parameter values are normalised
// 0..1 and stored as relaxed atomics because the host may set them on one
// thread while another processes.
#include "host/audioeffectx.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if !defined(QUENBY_BLOCK_LENGTH) || !defined(QUENBY_EFFECT_NAME) || !defined(QUENBY_UNIQUE_ID)
#error "the plug-in's build constants come from quenby_add_plugin()"
#endif

namespace {

constexpr VstInt32 kBlockLengthFrames = QUENBY_BLOCK_LENGTH;
constexpr VstInt32 kUniqueId = fourCharCode(QUENBY_UNIQUE_ID);
constexpr const char* kEffectName = QUENBY_EFFECT_NAME;
constexpr const char* kVendorName = "Kestrune";
constexpr const char* kProductName = "Kestrune Series";
constexpr VstInt32 kVendorVersion = 10202;
constexpr VstInt32 kNumParams = 3;
constexpr const char* kParameterNames[kNumParams] = {"InGain", "Ceiling", "HardLimit"};

// Copies at most maxChars characters and always terminates.
void copyText(char* destination, const char* source, size_t maxChars) {
    const size_t length = std::min(std::strlen(source), maxChars);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

class StandInEffect final : public AudioEffectX {
public:
    explicit StandInEffect(audioMasterCallback audioMaster)
        : AudioEffectX(audioMaster, 1, kNumParams) {
        setUniqueID(kUniqueId);
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        canDoubleReplacing();
        setInitialDelay(kBlockLengthFrames);
    }

    void processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) override {
        writeSilence(outputs, sampleFrames);
    }
    void processDoubleReplacing(double** /*inputs*/, double** outputs,
                                VstInt32 sampleFrames) override {
        writeSilence(outputs, sampleFrames);
    }

    void setParameter(VstInt32 index, float value) override {
        if (isParameter(index)) {
            values[index].store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
        }
    }
    float getParameter(VstInt32 index) override {
        return isParameter(index) ? values[index].load(std::memory_order_relaxed) : 0.0f;
    }
    void getParameterName(VstInt32 index, char* text) override {
        copyText(text, isParameter(index) ? kParameterNames[index] : "", kVstMaxParamStrLen);
    }

    bool getEffectName(char* name) override {
        copyText(name, kEffectName, kVstMaxEffectNameLen);
        return true;
    }
    bool getVendorString(char* text) override {
        copyText(text, kVendorName, kVstMaxVendorStrLen);
        return true;
    }
    bool getProductString(char* text) override {
        copyText(text, kProductName, kVstMaxProductStrLen);
        return true;
    }
    VstInt32 getVendorVersion() override { return kVendorVersion; }

private:
    static bool isParameter(VstInt32 index) { return index >= 0 && index < kNumParams; }

    template <typename Sample>
    void writeSilence(Sample** outputs, VstInt32 sampleFrames) {
        if (outputs == nullptr || sampleFrames <= 0) {
            return;
        }
        for (VstInt32 channel = 0; channel < 2; ++channel) {
            if (outputs[channel] != nullptr) {
                std::fill_n(outputs[channel], sampleFrames, Sample(0));
            }
        }
    }

    std::atomic<float> values[kNumParams] = {};
};

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new StandInEffect(audioMaster);
}
