#include "limiter/QuenbyLimiterVST.h"

#include "framework/floatformatter.h"
#include "framework/guard.h"
#include "framework/pluginparameter.h"
#include "framework/trace.h"
#include "limiter/QuenbyLimiterSites.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#if !defined(QUENBY_BLOCK_LENGTH) || !defined(QUENBY_VERSION_MAJOR)
#error                                                                                             \
    "QUENBY_BLOCK_LENGTH, QUENBY_EFFECT_NAME, QUENBY_UNIQUE_ID and the version come from the plug-in target"
#endif

namespace {

// The three constants that tell the two deliverables apart.
constexpr uint32_t kBlockLength = QUENBY_BLOCK_LENGTH;
constexpr const char kEffectName[] = QUENBY_EFFECT_NAME;
constexpr const char kUniqueIdText[] = QUENBY_UNIQUE_ID;
static_assert(sizeof kUniqueIdText == 5, "the unique id has four characters");

constexpr const char* kVendorName = "Kestrune";
constexpr const char* kProductName = "Kestrune Series";
constexpr int32_t kMajorVersion = QUENBY_VERSION_MAJOR;
constexpr int32_t kMinorVersion = QUENBY_VERSION_MINOR;
constexpr int32_t kRevision = QUENBY_VERSION_PATCH;
constexpr int32_t kTraceLevel = 4;
constexpr uint32_t kChannels = 2;

using namespace QuenbyLimiterSites;
constexpr const char* kDestructorText = "QuenbyLimiterVST::~QuenbyLimiterVST()";

namespace params = QuenbyLimiterParameters;

// A level parameter: one entry per step of the list, step k holding k × 0.1 dB
// (the integer times the double 0.1) and its formatted text.
void fillDecibelParameter(spl::PluginParameter* parameter, const char* name,
                          const params::DecibelList& list,
                          const spl::FixedWidthFloatFormatter& formatter) {
    parameter->name = name;
    parameter->label = params::kDecibelLabel;
    for (int k = list.firstStep; k <= list.lastStep; ++k) {
        const double decibels = k * params::kDecibelStep;
        parameter->values.push_back(decibels);
        parameter->texts.push_back(formatter.format(decibels));
    }
    parameter->normalizedValue = list.defaultNormalized;
}

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) QuenbyLimiterVST(audioMaster);
}

QuenbyLimiterVST::QuenbyLimiterVST(audioMasterCallback audioMaster)
    : AbstractAudioEffect(audioMaster, kNumParameters) {
    canProcessReplacing(true);
    canDoubleReplacing(true);
    isSynth(false);
    spl::traceLevel.store(kTraceLevel, std::memory_order_relaxed);
    setUniqueID(fourCharCode(kUniqueIdText));
    setNumInputs(kChannels);
    setNumOutputs(kChannels);

    property.majorVersion = kMajorVersion;
    property.minorVersion = kMinorVersion;
    property.revision = kRevision;
    property.effectName = kEffectName;
    property.vendorName = kVendorName;
    property.productName = kProductName;

    doParameterSetup();
    doComponentSetup();
}

QuenbyLimiterVST::~QuenbyLimiterVST() {
    spl::traceStep(kDestructorText, kUnit, kDestructorTrace);
    doComponentCleanup();
}

void QuenbyLimiterVST::doParameterSetup() {
    spl::traceStep("QuenbyLimiterVST::doParameterSetup()", kUnit, kDoParameterSetupTrace);
    const spl::FixedWidthFloatFormatter formatter(3);
    auto inGain = std::make_unique<spl::PluginParameter>();
    auto ceiling = std::make_unique<spl::PluginParameter>();
    auto hardLimit = std::make_unique<spl::PluginParameter>();

    fillDecibelParameter(inGain.get(), params::kInGainName, params::kInGainList, formatter);
    setPluginParameter(kInGain, inGain.release());

    fillDecibelParameter(ceiling.get(), params::kCeilingName, params::kCeilingList, formatter);
    setPluginParameter(kCeiling, ceiling.release());

    hardLimit->name = params::kHardLimitName;
    hardLimit->label = "";
    hardLimit->values = {0.0, 1.0};
    hardLimit->texts = {params::kDisableText, params::kEnableText};
    hardLimit->normalizedValue = params::kHardLimitDefaultNormalized;
    setPluginParameter(kHardLimit, hardLimit.release());
}

void QuenbyLimiterVST::doComponentSetup() {
    spl::traceStep("QuenbyLimiterVST::doComponentSetup()", kUnit, kDoComponentSetupTrace);
    inputBuffer.setChannels(kChannels);
    outputBuffer.setChannels(kChannels);
    inputBuffer.clear();
    outputBuffer.clear();
    limiter = std::make_unique<QuenbyLimiter>(kBlockLength);
    // Room for a host that uses blocks of up to N frames; setBlockSize and the
    // first larger block make more.
    inputBuffer.reserve(2 * kBlockLength);
    outputBuffer.reserve(2 * kBlockLength);
    setInitialDelay(static_cast<VstInt32>(kBlockLength));
}

void QuenbyLimiterVST::doComponentCleanup() {
    spl::traceStep(kDestructorText, kUnit, kDoComponentCleanupTrace);
    limiter.reset();
}

double QuenbyLimiterVST::getMaxReduction() const {
    spl::traceStep("QuenbyLimiterVST::getMaxReduction()", kUnit, kGetMaxReductionTrace);
    return limiter ? limiter->getMaxReduction() : 1.0;
}

uint32_t QuenbyLimiterVST::latencyFor(uint32_t hostBlockFrames, uint32_t blockLength) {
    return blockLength + (blockLength - std::gcd(hostBlockFrames, blockLength));
}

void QuenbyLimiterVST::setBlockSize(VstInt32 blockSize) {
    AbstractAudioEffect::setBlockSize(blockSize);
    // Once processing has started the latency stays as it is, and a resumed host
    // may be processing right now: the FIFOs then grow on the audio thread when a
    // longer block arrives.
    if (blockSize < 1 || (processingStarted.load(std::memory_order_relaxed) && !isSuspended()))
        return;
    spl::runGuarded(kUnit, kSetBlockSizeGuard, [&] {
        whileNotProcessing([&] {
            const auto hostFrames = static_cast<uint32_t>(blockSize);
            const uint32_t latency = latencyFor(hostFrames, kBlockLength);
            const bool started = processingStarted.load(std::memory_order_relaxed);
            if (!started) {
                primingFrames = latency - kBlockLength;
                setInitialDelay(static_cast<VstInt32>(latency));
            }
            if (!isSuspended())
                return;
            // The most each FIFO holds for this host: the input less than N frames
            // plus one host block; the output the priming (less than N), the blocks
            // one call completes and what is left of the call before.
            const uint32_t hostCapped = std::min(hostFrames, spl::DefaultClip::kMaxLength);
            inputBuffer.reserve(kBlockLength + hostCapped);
            outputBuffer.reserve((kBlockLength - 1) + 2 * kBlockLength + 2 * hostCapped);
        });
    });
}

void QuenbyLimiterVST::doProcess(spl::Clip& input, spl::Clip& output) {
    startCall();
    inputBuffer.write(input);
    processWaitingBlocks();
    deliverOutput(output);
}

// The same call without the adapter's clips: the host's input is converted
// straight into room appended to the input FIFO, and the output straight from
// the output FIFO into the host's buffers.
void QuenbyLimiterVST::processHostFrames(const spl::HostFrames& host) {
    if (host.getInputChannels() != kChannels || host.getOutputChannels() != kChannels) {
        AbstractAudioEffect::processHostFrames(host);
        return;
    }
    startCall();
    const uint32_t frames = host.getLength();
    const auto room = inputBuffer.append(frames);
    host.readInput(0, room.firstFrames, room.first);
    host.readInput(room.firstFrames, frames - room.firstFrames, room.second);
    processWaitingBlocks();

    const uint32_t available = std::min(frames, outputBuffer.getLength());
    const uint32_t missing = frames - available;
    const auto ready = outputBuffer.front(available);
    host.writeSilence(0, missing);
    host.writeOutput(missing, ready.firstFrames, ready.first);
    host.writeOutput(missing + ready.firstFrames, available - ready.firstFrames, ready.second);
    outputBuffer.skip(available);
}

void QuenbyLimiterVST::startCall() {
    spl::traceStep("QuenbyLimiterVST::doProcess()", kUnit, kDoProcessTrace);
    limiter->inGain = getPluginParameter(kInGain)->getCurrentValue();
    limiter->ceiling = getPluginParameter(kCeiling)->getCurrentValue();
    limiter->hardLimit = getPluginParameter(kHardLimit)->getCurrentValue() >= 0.5;

    if (!processingStarted.load(std::memory_order_relaxed)) {
        // The audio thread is the only writer: a plain store, no read-modify-write.
        processingStarted.store(true, std::memory_order_relaxed);
        if (primingFrames > 0)
            outputBuffer.write(spl::ZeroClip(primingFrames, kChannels));
    }
}

// Each whole block waiting in the input FIFO goes through the limiter. The limiter
// reads it where it lies in the FIFO and writes the processed block straight into
// the room appended to the output FIFO: the same as reading it into a clip,
// processing that and writing it on, without the two copies.
void QuenbyLimiterVST::processWaitingBlocks() {
    while (inputBuffer.getLength() >= kBlockLength) {
        const auto incoming = inputBuffer.front(kBlockLength);
        const auto outgoing = outputBuffer.append(kBlockLength);
        limiter->processFrames({incoming.first, incoming.firstFrames, incoming.second},
                               {outgoing.first, outgoing.firstFrames, outgoing.second});
        inputBuffer.skip(kBlockLength);
    }
}

void QuenbyLimiterVST::deliverOutput(spl::Clip& output) {
    const uint32_t frames = output.getLength();
    const uint32_t available = std::min(frames, outputBuffer.getLength());
    const uint32_t missing = frames - available;
    if (available == 0)
        return;
    // The adapter's output is a stereo DefaultClip: the frames go straight from the
    // FIFO into its storage, behind the silent ones.
    if (auto* stored = dynamic_cast<spl::DefaultClip*>(&output);
        stored != nullptr && stored->getChannels() == kChannels) {
        outputBuffer.copyFrames(stored->writeFrames(0, missing, available), available);
    } else {
        outputBuffer.read(ready, available);
        for (uint32_t p = 0; p < available; ++p)
            for (uint32_t c = 0; c < kChannels; ++c)
                output.setValue(c, missing + p, ready.getValue(c, p));
    }
    outputBuffer.skip(available);
}
