// AbstractAudioEffect: the adapter between the host interface and an effect of the
// product line.
//
// A concrete effect supplies doProcess, doParameterSetup, doComponentSetup and
// doComponentCleanup; the adapter turns the host's channel buffers into clips and
// back, keeps the parameters and maps the host's normalised values onto them, and
// answers the host's text queries from the parameters and the EffectProperty.
//
// Conventions and invariants:
// - Nothing is thrown into the host. Every host-facing operation, construction and
//   destruction run inside runGuarded (framework/guard.h): a failure becomes one error
//   event with the guard's site and the operation answers its neutral result.
// - `parameters` has one slot per parameter from construction on and owns what the
//   slots hold. An invalid index, or a slot the effect never filled, is ignored by
//   the host operations (setParameter does nothing, getParameter answers 0.0, the
//   texts answer "undef"); getPluginParameter and setPluginParameter report it.
// - Processing storage is prepared ahead: the input and output clips keep their
//   storage between calls and grow only in prepareBlocks, when a larger block than
//   ever before arrives, or when setBlockSize declares one while the effect is
//   suspended. In steady state a processing call allocates nothing, takes no lock
//   and writes no event. An effect that overrides processHostFrames bypasses the
//   clips (they stay empty).
// - Storage the audio thread uses is resized only by a processing call or by a
//   set-up step run through whileNotProcessing, never by both at once: the two
//   take turns through one atomic owner word, and neither ever waits for the
//   other (a processing call that finds a set-up step holding the storage writes
//   silence and takes nothing; a set-up step that finds a processing call running
//   only records its value).
// - Host audio is finite inside: non-finite input samples become 0.0 (also in the
//   host's buffer), non-finite output samples reach the host as 0.0.
//
// Threads: processing runs on the host's audio thread; parameter, text and
// dispatcher operations on other threads without ordering. The two sides share
// the parameter values (atomics, framework/pluginparameter.h), the suspended
// state and the storage owner word; everything else the audio thread uses is
// touched elsewhere only inside whileNotProcessing.
#pragma once

#include "framework/effectproperty.h"
#include "framework/hostframes.h"
#include "framework/pluginparameter.h"
#include "host/audioeffectx.h"
#include "spl/clip.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace spl {

class AbstractAudioEffect : public AudioEffectX {
public:
    // Builds the host-interface base with one program and `numParams` parameters,
    // all slots empty. Does not call the four hooks.
    AbstractAudioEffect(audioMasterCallback audioMaster, VstInt32 numParams);
    ~AbstractAudioEffect() override;

    // Audio thread. The host's input buffers may be changed (non-finite samples
    // are zeroed). A negative frame count or a null buffer array makes the call
    // return at once, touching nothing (no hook runs), and so does a null channel
    // buffer with frames to move; 0 frames run the hooks on an empty block; more
    // than DefaultClip::kMaxLength frames is a reported failure that leaves the
    // outputs untouched. No allocation once prepareBlocks has seen the block size.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;

    // Any thread. The value is clamped to [0, 1] (NaN stores 0.0) and kept unsnapped.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    // UI thread. Write at most 8 characters, zero-filled, and a zero byte at [8]:
    // the buffer must hold 9 bytes.
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    // UI thread. The effect name is cut to 32 characters, vendor and product to
    // 64, and terminated: the buffer must hold 33 or 65 bytes.
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;

    // Control thread. Stores the size; while the effect is suspended (hosts declare
    // the block size then) also prepares the processing storage for it, through
    // whileNotProcessing. While resumed the host may be processing: the size is
    // only recorded, and the storage grows when such a block arrives.
    void setBlockSize(VstInt32 blockSize) override;

    // Control thread (effMainsChanged). They record whether the host may process
    // and nothing else: what the effect holds for its audio (its FIFOs, a
    // look-ahead window) is kept, so processing carries on after a resume where
    // it stopped. A host that wants a fresh start makes a new instance.
    void suspend() override;
    void resume() override;

    // The hooks of the concrete effect.
    // Audio thread: `input` holds the host block, `output` has as many frames and
    // is all 0.0; the effect must write `output`.
    virtual void doProcess(Clip& input, Clip& output) = 0;
    // Audio thread: one host processing call, once its frame count and buffers
    // have passed the adapter's checks. This default fills the input clip from the
    // host, calls doProcess and hands the output clip to the host. An effect that
    // keeps its audio in storage of its own (FIFOs) may move the frames between
    // that storage and the host directly instead, saving the two clip copies; the
    // host must then receive what doProcess would have given it.
    virtual void processHostFrames(const HostFrames& host);
    // Construction: create one PluginParameter per index (setPluginParameter).
    virtual void doParameterSetup() = 0;
    // Construction: create the processing components and set the latency.
    virtual void doComponentSetup() = 0;
    // Destruction: release what doComponentSetup made.
    virtual void doComponentCleanup() = 0;

    // Makes `parameters` hold exactly one empty slot per parameter.
    void initializeParameter();
    // Deletes every held parameter (the slots become empty).
    void cleanParameter();
    bool isValidParameterIndex(VstInt32 index) const;
    // The parameter in the slot (null when never filled); an invalid index is
    // reported and answers null.
    PluginParameter* getPluginParameter(VstInt32 index);
    // The slot takes ownership. An invalid index is reported and stores nothing:
    // the parameter then stays with the caller.
    void setPluginParameter(VstInt32 index, PluginParameter* parameter);

    // The one place where processing storage grows: sizes the input and output
    // clips for `frames` frames at the record's channel counts, allocating only for
    // a larger block (or other channel counts) than prepared before, and zeroes
    // them. Fails like DefaultClip's constructor beyond kMaxLength frames.
    void prepareBlocks(VstInt32 frames);

protected:
    // True from construction on, and after a suspend until the next resume: the
    // host has said it processes nothing meanwhile.
    bool isSuspended() const { return !resumed_.load(std::memory_order_acquire); }

    // Control threads: runs `prepare`, a set-up step that may touch or resize what
    // the audio thread uses, while no processing call runs; answers true. A
    // processing call that arrives meanwhile (only a host that processes while it
    // sets the effect up sends one) writes silence and takes nothing. While a
    // processing call runs, or another set-up step holds the storage, answers
    // false at once without running `prepare`. A failure in `prepare` propagates
    // after the storage is released.
    template <typename Prepare>
    bool whileNotProcessing(Prepare&& prepare) {
        const StorageClaim claim(storageOwner_, StorageOwner::setUp);
        if (!claim.held())
            return false;
        prepare();
        return true;
    }

    std::vector<std::unique_ptr<PluginParameter>> parameters;
    EffectProperty property;

private:
    enum class StorageOwner : int { nobody, audioThread, setUp };

    // Takes the storage for `owner` when nobody holds it, and gives it back on
    // destruction. Never waits.
    class StorageClaim {
    public:
        StorageClaim(std::atomic<StorageOwner>& word, StorageOwner owner)
            : word_(word) {
            StorageOwner expected = StorageOwner::nobody;
            held_ = word_.compare_exchange_strong(expected, owner, std::memory_order_acquire,
                                                  std::memory_order_relaxed);
        }
        ~StorageClaim() {
            if (held_)
                word_.store(StorageOwner::nobody, std::memory_order_release);
        }
        StorageClaim(const StorageClaim&) = delete;
        StorageClaim& operator=(const StorageClaim&) = delete;
        bool held() const { return held_; }

    private:
        std::atomic<StorageOwner>& word_;
        bool held_ = false;
    };

    template <typename Sample>
    void processHostCall(Sample** inputs, Sample** outputs, VstInt32 sampleFrames);
    // Writes the text `textOf` gives for the parameter into the host's buffer, or
    // "undef" for an invalid index or empty slot; nothing for a null buffer.
    template <typename TextOf>
    void answerParameterText(VstInt32 index, char* buffer, TextOf textOf) const;
    // The parameter a host operation may use: null for an invalid index or empty slot.
    PluginParameter* hostParameter(VstInt32 index) const;

    DefaultClip inputBlock_{0, 1};
    DefaultClip outputBlock_{0, 1};
    uint32_t preparedFrames_ = 0;
    std::atomic<StorageOwner> storageOwner_{StorageOwner::nobody};
    std::atomic<bool> resumed_{false};
};

} // namespace spl
