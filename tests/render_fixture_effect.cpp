// A tiny VST 2.4 effect for the renderer's end-to-end tests, written against the
// binary interface alone: it delays both channels by a latency that it decides
// only when switched on (so a host must read initialDelay after set-up) and
// multiplies them by 2 x parameter 0 (default 0.5: unity gain). Built with
// RENDER_FIXTURE_SYNTH it calls itself an instrument instead; built with
// RENDER_FIXTURE_NO_ENTRY it exports no entry point (a library, not a plug-in).
#include "host/aeffect.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

struct Fixture {
    AEffect record;
    float gainParameter = 0.5f;
    VstIntPtr blockSize = 0;
    std::vector<double> delay[2]; // ring buffers of `latency` frames
    std::size_t position = 0;
};

Fixture* fixtureOf(AEffect* effect) {
    return reinterpret_cast<Fixture*>(effect);
}

// The latency depends on the declared block size, like a block-based effect's.
VstInt32 latencyFor(VstIntPtr blockSize) {
    return static_cast<VstInt32>(700 + blockSize % 97);
}

VstIntPtr dispatcher(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr,
                     float) {
    Fixture* fixture = fixtureOf(effect);
    switch (opcode) {
    case effClose:
        delete fixture;
        return 1;
    case effSetBlockSize:
        fixture->blockSize = value;
        return 0;
    case effMainsChanged:
        if (value != 0) {
            effect->initialDelay = latencyFor(fixture->blockSize);
            for (auto& channel : fixture->delay)
                channel.assign(static_cast<std::size_t>(effect->initialDelay), 0.0);
            fixture->position = 0;
        }
        return 0;
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), "Render Fixture");
        return 1;
    default:
        return 0;
    }
}

template <typename Sample>
void process(AEffect* effect, Sample** inputs, Sample** outputs, VstInt32 frames) {
    Fixture* fixture = fixtureOf(effect);
    const double gain = 2.0 * fixture->gainParameter;
    const std::size_t length = fixture->delay[0].size();
    for (VstInt32 i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double in = static_cast<double>(inputs[c][i]);
            double out = in;
            if (length > 0) {
                out = fixture->delay[c][fixture->position];
                fixture->delay[c][fixture->position] = in;
            }
            outputs[c][i] = static_cast<Sample>(out * gain);
        }
        if (length > 0)
            fixture->position = (fixture->position + 1) % length;
    }
}

void processFloat(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    process(effect, inputs, outputs, frames);
}
void processDouble(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) {
    process(effect, inputs, outputs, frames);
}
void setParameter(AEffect* effect, VstInt32 index, float value) {
    if (index == 0)
        fixtureOf(effect)->gainParameter = value;
}
float getParameter(AEffect* effect, VstInt32 index) {
    return index == 0 ? fixtureOf(effect)->gainParameter : 0.0f;
}

} // namespace

#ifdef RENDER_FIXTURE_NO_ENTRY
#define RENDER_FIXTURE_ENTRY notAnEntryPoint
#else
#define RENDER_FIXTURE_ENTRY VSTPluginMain
#endif

extern "C" __attribute__((visibility("default"))) AEffect*
RENDER_FIXTURE_ENTRY(audioMasterCallback) {
    auto* fixture = new (std::nothrow) Fixture();
    if (fixture == nullptr)
        return nullptr;
    AEffect& record = fixture->record;
    record.magic = kEffectMagic;
    record.dispatcher = &dispatcher;
    record.setParameter = &setParameter;
    record.getParameter = &getParameter;
    record.numParams = 1;
    record.numInputs = 2;
    record.numOutputs = 2;
    record.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
#ifdef RENDER_FIXTURE_SYNTH
    record.flags |= effFlagsIsSynth;
#endif
    record.processReplacing = &processFloat;
    record.processDoubleReplacing = &processDouble;
    record.object = fixture;
    record.uniqueID = fourCharCode("RfX1");
    return &record;
}
