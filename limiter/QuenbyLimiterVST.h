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
// N + (N - gcd(n, N)), and its output starts with N - gcd(n, N) frames of
// silence, which is exactly enough for a host that keeps to n. Without a
// declaration the effect reports N and inserts nothing.
// The first time a call draws more frames than are ready (a host that splits
// its cycles, or uses another block size than it declared), the missing frames
// come as silence at the start of that call, and the same call tops the
// inserted silence up to N - 1 frames in all (what does not fit in the call
// opens the next ones); from then on the effect reports 2N - 1 and it tells the
// host once (audioMasterIOChanged). With N - 1 frames inserted no call can be
// short again, so the delay stays what is reported whatever the host does. The
// processed stream stays continuous: nothing is lost, repeated or altered.
//
// Suspend and resume (effMainsChanged) leave the FIFOs and the limiter's window
// as they are: after a resume the stream continues where it stopped, with the
// same delay, and the latency reported stays true.
//
// Threads: processing on the host's audio thread; setBlockSize and the text and
// dispatcher calls on its control threads; parameter calls on any thread (hosts
// play automation on the audio thread); getMaxReduction on the editor's thread. The FIFOs and the limiter belong to the audio thread after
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

    // Builds the whole effect: identity, parameters, FIFOs, limiter and editor.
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
    // How a host call's frames are made up: `silence` silent frames, then
    // `processed` frames from the front of the output FIFO.
    struct Delivery {
        uint32_t silence;
        uint32_t processed;
    };

    // Reads the settings; in the first call takes on the priming as silence owed;
    // grows the FIFOs for a longer host block than they are prepared for.
    void startCall(uint32_t hostFrames);
    // Makes the FIFOs hold what host blocks of up to `hostFrames` frames need. May
    // allocate: at construction, in setBlockSize (inside whileNotProcessing) and
    // at the growth point, the first call longer than any before.
    void reserveFifos(uint32_t hostFrames);
    // Takes every whole block from the input FIFO through the limiter into the
    // output FIFO.
    void processWaitingBlocks();
    // Plans a call of `frames` frames once its blocks are processed: owed silence
    // first, then the processed frames that are ready; frames missing at the end
    // become silence at the start, and the first time that happens the latency is
    // raised to 2N - 1 (see the banner).
    Delivery planDelivery(uint32_t frames);
    // Writes a call's processed frames behind its silent ones into the output
    // clip (all 0.0 on entry).
    void deliverOutput(spl::Clip& output);

    spl::VectorBuffer inputBuffer;
    spl::VectorBuffer outputBuffer;
    std::unique_ptr<QuenbyLimiter> limiter;

    spl::DefaultClip ready{0, 2}; // staging for an output that is not a stereo DefaultClip

    // Silence the output starts with: set by setBlockSize inside
    // whileNotProcessing, taken on by the first processing call.
    uint32_t primingFrames = 0;
    // Set by the first processing call; from then on the latency changes only
    // when a call falls short. Read outside whileNotProcessing only to skip it.
    std::atomic<bool> processingStarted{false};
    // Audio thread (and setBlockSize inside whileNotProcessing): the largest host
    // block the FIFOs are prepared for, the silence still owed to the host before
    // the next processed frame, and whether a short call has raised the latency.
    uint32_t fifoFrames = 0;
    uint32_t owedSilence = 0;
    bool latencyRaised = false;
};
