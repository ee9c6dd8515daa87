// A tiny VST 2.4 effect for the renderer's end-to-end tests, written against the
// binary interface alone: it delays both channels by a latency that it decides
// only when switched on (so a host must read initialDelay after set-up) and
// multiplies them by 2 x parameter 0 (default 0.5: unity gain). Built with
// RENDER_FIXTURE_SYNTH it calls itself an instrument instead; built with
// RENDER_FIXTURE_NO_ENTRY it exports no entry point (a library, not a plug-in).
//
// The environment variable RENDER_FIXTURE picks misbehaviours seen in real
// plug-ins, as words separated by commas:
//   late           reports latency 0 until its first processing call, then the
//                  latency it had from the start (and sends audioMasterIOChanged)
//   shift=F:E      at the first call starting at or after output frame F, its
//                  delay grows by E frames: E frames of silence open that call,
//                  then the new latency is reported with audioMasterIOChanged
//   signal=S@F     raises signal S once processing reaches frame F
//   crash@F        writes into a read-only page at frame F (SIGSEGV; an access
//                  violation on Windows)
//   stall@F        sleeps for a minute at frame F (to be stopped meanwhile)
//   nan            outputs NaN instead of audio
//   badmagic       the effect record carries a wrong magic number
#include "host/aeffect.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#define RENDER_FIXTURE_EXPORT __declspec(dllexport)
#else
#include <sys/mman.h>
#define RENDER_FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

struct Behaviour {
    bool late = false;
    long shiftAt = -1, shiftBy = 0;
    int signal = 0;
    long signalAt = -1;
    long crashAt = -1;
    long stallAt = -1;
    bool nan = false;
    bool badMagic = false;
};

Behaviour behaviourFromEnvironment() {
    Behaviour b;
    const char* text = std::getenv("RENDER_FIXTURE");
    std::string words = text != nullptr ? text : "";
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(',', start);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(start, end - start);
        if (word == "late")
            b.late = true;
        else if (word == "nan")
            b.nan = true;
        else if (word == "badmagic")
            b.badMagic = true;
        else if (word.rfind("shift=", 0) == 0)
            std::sscanf(word.c_str(), "shift=%ld:%ld", &b.shiftAt, &b.shiftBy);
        else if (word.rfind("signal=", 0) == 0)
            std::sscanf(word.c_str(), "signal=%d@%ld", &b.signal, &b.signalAt);
        else if (word.rfind("crash@", 0) == 0)
            std::sscanf(word.c_str(), "crash@%ld", &b.crashAt);
        else if (word.rfind("stall@", 0) == 0)
            std::sscanf(word.c_str(), "stall@%ld", &b.stallAt);
        start = end + 1;
    }
    return b;
}

struct Fixture {
    AEffect record;
    audioMasterCallback host = nullptr;
    Behaviour behaviour;
    float gainParameter = 0.5f;
    VstIntPtr blockSize = 0;
    long latency = 0;
    long processed = 0;           // frames processed so far
    std::vector<double> input[2]; // every input frame so far
};

// A host cannot close a record it does not trust; this keeps it reachable.
Fixture* volatile untrustedFixture = nullptr;

Fixture* fixtureOf(AEffect* effect) {
    return reinterpret_cast<Fixture*>(effect);
}

// The latency depends on the declared block size, like a block-based effect's.
long latencyFor(VstIntPtr blockSize) {
    return 700 + static_cast<long>(blockSize % 97);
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
            fixture->latency = latencyFor(fixture->blockSize);
            effect->initialDelay =
                fixture->behaviour.late ? 0 : static_cast<VstInt32>(fixture->latency);
            fixture->processed = 0;
            for (auto& channel : fixture->input)
                channel.clear();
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
    const Behaviour& behaviour = fixture->behaviour;
    const double gain = 2.0 * fixture->gainParameter;
    const long start = fixture->processed;
    long silent = 0;
    if (behaviour.shiftAt >= 0 && start >= behaviour.shiftAt) {
        fixture->latency += behaviour.shiftBy;
        silent = behaviour.shiftBy;
        fixture->behaviour.shiftAt = -1;
    }
    for (VstInt32 i = 0; i < frames; ++i) {
        const long t = start + i;
        if (t == behaviour.signalAt)
            std::raise(behaviour.signal);
        if (t == behaviour.crashAt) {
            // A store into a read-only page: a real fault, which no sanitizer
            // takes for its own finding first.
#ifdef _WIN32
            void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
#else
            void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
#endif
            *static_cast<volatile int*>(page) = 0;
        }
        if (t == behaviour.stallAt)
            std::this_thread::sleep_for(std::chrono::seconds(60));
        for (int c = 0; c < 2; ++c) {
            fixture->input[c].push_back(static_cast<double>(inputs[c][i]));
            const long from = t - fixture->latency;
            double out = from >= 0 && i >= silent ? fixture->input[c][from] : 0.0;
            if (behaviour.nan)
                out = std::numeric_limits<double>::quiet_NaN();
            outputs[c][i] = static_cast<Sample>(out * gain);
        }
    }
    fixture->processed += frames;
    const bool changed = effect->initialDelay != fixture->latency;
    effect->initialDelay = static_cast<VstInt32>(fixture->latency);
    if (changed && fixture->host != nullptr)
        fixture->host(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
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

extern "C" RENDER_FIXTURE_EXPORT AEffect* RENDER_FIXTURE_ENTRY(audioMasterCallback host) {
    auto* fixture = new (std::nothrow) Fixture();
    if (fixture == nullptr)
        return nullptr;
    fixture->host = host;
    fixture->behaviour = behaviourFromEnvironment();
    AEffect& record = fixture->record;
    record.magic = fixture->behaviour.badMagic ? fourCharCode("Nope") : kEffectMagic;
    if (fixture->behaviour.badMagic)
        untrustedFixture = fixture;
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
