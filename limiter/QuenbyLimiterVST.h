// QuenbyLimiterVST: the plug-in's effect. It declares the identity and the three
// parameters, regroups the host's blocks of any length into limiter blocks of
// exactly N frames through two frame FIFOs, and offers the editor the gain
// reduction of the limiter's latest pass.
//
// N, the effect name and the unique id are build-time constants of each
// deliverable (QUENBY_BLOCK_LENGTH, QUENBY_EFFECT_NAME, QUENBY_UNIQUE_ID); the
// standard build works on 4096 frames, the low-latency build on 512.
//
// Latency: the limiter delays by N frames. When the host's block size n does not
// divide N, the FIFOs add to that; a host that declares n (effSetBlockSize) before
// the first processing call is told the delay it will really get,
// N + (N - gcd(n, N)), and the output FIFO is primed once with N - gcd(n, N)
// frames of silence, which is exactly enough for a host that keeps to n. Without
// a declaration the effect reports N and primes nothing. Should a host still draw
// more frames than are ready (another block size, a split call), the missing
// frames are written as silence at the start of its block, followed by the
// processed frames that are there: the processed stream stays continuous and
// nothing stale reaches the host.
//
// Suspend and resume (effMainsChanged) leave the FIFOs and the limiter's window
// as they are: after a resume the stream continues where it stopped, with the
// same delay, and the latency reported stays true.
//
// Threads: processing on the host's audio thread; setBlockSize and the
// parameter, text and dispatcher calls on its control threads; getMaxReduction on
// the editor's thread. The FIFOs and the limiter belong to the audio thread after
// construction; setBlockSize touches them only inside the adapter's
// whileNotProcessing.
#pragma once

#include "framework/pluginadapter.h"
#include "limiter/QuenbyLimiter.h"
#include "limiter/QuenbyLimiterParameters.h"
#include "spl/stream.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QuenbyLimiterVST : public spl::AbstractAudioEffect {
public:
    // Parameter indices; the editor's control tags are the same numbers.
    enum ParameterIndex : VstInt32 {
        kInGain = QuenbyLimiterParameters::kInGain,
        kCeiling = QuenbyLimiterParameters::kCeiling,
        kHardLimit = QuenbyLimiterParameters::kHardLimit,
        kNumParameters = QuenbyLimiterParameters::kCount
    };

    // Builds the whole effect: identity, parameters, FIFOs and limiter.
    explicit QuenbyLimiterVST(audioMasterCallback audioMaster);
    ~QuenbyLimiterVST() override;

    QuenbyLimiterVST(const QuenbyLimiterVST&) = delete;
    QuenbyLimiterVST& operator=(const QuenbyLimiterVST&) = delete;

    // Any thread: the smallest gain factor of the limiter's latest pass over N
    // frames, in (0, 1]; 1.0 before the first pass and after a pass that reduced
    // nothing.
    double getMaxReduction() const;

    // Control thread. Before processing has started, a size of at least one frame
    // sets the reported latency and the priming for that size; while the effect is
    // suspended it also prepares the FIFOs' storage for such blocks. Both happen
    // through whileNotProcessing: a call that meets a running processing call
    // only records the size.
    void setBlockSize(VstInt32 blockSize) override;

    // The delay in frames that host blocks of `hostBlockFrames` frames get from an
    // effect of block length `blockLength` whose output FIFO is primed for them.
    static uint32_t latencyFor(uint32_t hostBlockFrames, uint32_t blockLength);

    // Audio thread. Both run the same call: settings from the parameters, the
    // host's frames into the input FIFO, every whole block through the limiter,
    // the ready frames out (processHostFrames without the adapter's clips).
    void doProcess(spl::Clip& input, spl::Clip& output) override;
    void processHostFrames(const spl::HostFrames& host) override;
    // Construction.
    void doParameterSetup() override;
    void doComponentSetup() override;
    // Destruction.
    void doComponentCleanup() override;

private:
    // Reads the settings and, in the first call, primes the output FIFO.
    void startCall();
    // Takes every whole block from the input FIFO through the limiter into the
    // output FIFO.
    void processWaitingBlocks();
    // Writes the processed frames that are ready, up to the output's length, at the
    // end of the output; the frames before them stay silent.
    void deliverOutput(spl::Clip& output);

    spl::VectorBuffer inputBuffer;
    spl::VectorBuffer outputBuffer;
    std::unique_ptr<QuenbyLimiter> limiter;

    spl::DefaultClip ready{0, 2}; // staging for an output that is not a stereo DefaultClip

    // Silence owed to the output FIFO at the first processing call. Written by
    // setBlockSize inside whileNotProcessing, read by the first processing call.
    uint32_t primingFrames = 0;
    // Set by the first processing call; from then on the latency stays as it is.
    // Read outside whileNotProcessing only to skip it.
    std::atomic<bool> processingStarted{false};
};
