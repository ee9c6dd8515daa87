#include "limiter/QuenbyLimiterVST.h"

#include "framework/floatformatter.h"
#include "framework/guard.h"
#include "framework/pluginparameter.h"
#include "framework/trace.h"
#include "limiter/QuenbyLimiterSites.h"
#include "limiter/QuenbyLimiterVSTEditor.h"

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
    new QuenbyLimiterVSTEditor(this); // registers itself; the effect owns it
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
    reserveFifos(kBlockLength);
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
            if (isSuspended())
                reserveFifos(std::min(hostFrames, spl::DefaultClip::kMaxLength));
        });
    });
}

void QuenbyLimiterVST::reserveFifos(uint32_t hostFrames) {
    if (hostFrames <= fifoFrames)
        return;
    // The most each FIFO holds while a call of hostFrames frames runs: the input
    // less than N frames left from before plus the call's frames; the output the
    // silence not yet given to the host (at most N - 1 frames in all, so what it
    // still holds from earlier calls is less than N frames, less the input left)
    // plus the blocks the call completes. Both stay below N + hostFrames.
    const uint32_t frames = (kBlockLength - 1) + hostFrames;
    inputBuffer.reserve(frames);
    outputBuffer.reserve(frames);
    fifoFrames = hostFrames;
}

void QuenbyLimiterVST::doProcess(spl::Clip& input, spl::Clip& output) {
    startCall(input.getLength());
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
    const uint32_t frames = host.getLength();
    startCall(frames);
    const auto room = inputBuffer.append(frames);
    host.readInput(0, room.firstFrames, room.first);
    host.readInput(room.firstFrames, frames - room.firstFrames, room.second);
    processWaitingBlocks();

    const Delivery delivery = planDelivery(frames);
    const auto ready = outputBuffer.front(delivery.processed);
    host.writeSilence(0, delivery.silence);
    host.writeOutput(delivery.silence, ready.firstFrames, ready.first);
    host.writeOutput(delivery.silence + ready.firstFrames, delivery.processed - ready.firstFrames,
                     ready.second);
    outputBuffer.skip(delivery.processed);
}

void QuenbyLimiterVST::startCall(uint32_t hostFrames) {
    spl::traceStep("QuenbyLimiterVST::doProcess()", kUnit, kDoProcessTrace);
    limiter->inGain = getPluginParameter(kInGain)->getCurrentValue();
    limiter->ceiling = getPluginParameter(kCeiling)->getCurrentValue();
    limiter->hardLimit = getPluginParameter(kHardLimit)->getCurrentValue() >= 0.5;

    if (!processingStarted.load(std::memory_order_relaxed)) {
        // The audio thread is the only writer: a plain store, no read-modify-write.
        processingStarted.store(true, std::memory_order_relaxed);
        owedSilence = primingFrames;
    }
    // The growth point: a longer block than the FIFOs are prepared for.
    reserveFifos(hostFrames);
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

// Silence inserted so far is the priming (less than N frames), plus, once, the
// shortfall and its top-up, which make it N - 1. The output then always lags the
// input by at least N - 1 frames, and the input FIFO holds at most N - 1 frames
// not yet processed: every frame a host call asks for is processed by the end
// of that call, so no call falls short again.
QuenbyLimiterVST::Delivery QuenbyLimiterVST::planDelivery(uint32_t frames) {
    const uint32_t owed = std::min(frames, owedSilence);
    owedSilence -= owed;
    uint32_t processed = std::min(frames - owed, outputBuffer.getLength());
    const uint32_t missing = frames - owed - processed;
    if (missing > 0 && !latencyRaised) {
        latencyRaised = true;
        const uint32_t inserted = primingFrames + missing;
        const uint32_t topUp = inserted < kBlockLength - 1 ? kBlockLength - 1 - inserted : 0;
        // The top-up follows the missing frames at the start of this call; what
        // does not fit opens the next calls.
        const uint32_t here = std::min(topUp, processed);
        processed -= here;
        owedSilence += topUp - here;
        setInitialDelay(static_cast<VstInt32>(2 * kBlockLength - 1));
        ioChanged();
    }
    return {frames - processed, processed};
}

void QuenbyLimiterVST::deliverOutput(spl::Clip& output) {
    const Delivery delivery = planDelivery(output.getLength());
    const uint32_t available = delivery.processed;
    if (available == 0)
        return;
    // The adapter's output is a stereo DefaultClip: the frames go straight from the
    // FIFO into its storage, behind the silent ones.
    if (auto* stored = dynamic_cast<spl::DefaultClip*>(&output);
        stored != nullptr && stored->getChannels() == kChannels) {
        outputBuffer.copyFrames(stored->writeFrames(0, delivery.silence, available), available);
    } else {
        outputBuffer.read(ready, available);
        for (uint32_t p = 0; p < available; ++p)
            for (uint32_t c = 0; c < kChannels; ++c)
                output.setValue(c, delivery.silence + p, ready.getValue(c, p));
    }
    outputBuffer.skip(available);
}
