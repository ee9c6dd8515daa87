// The effect's two processing paths give the host the same output. The adapter's
// clip path copies the host block into a clip, runs doProcess and copies the
// output clip to the host; the direct path moves the host's frames straight into
// the input FIFO and out of the output FIFO. Both run here on the same streams:
// random host blocks, both precisions, non-finite input samples, changing
// settings, with and without a declared block size (so with and without the
// priming and the latency switch). The effect is compiled into this test with
// the constants of one plug-in build.
#include "limiter/QuenbyLimiterVST.h"
#include "tools/testsignal/musiclike.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace {

// The same effect, made to take the adapter's clip path.
class ClipPathLimiter : public QuenbyLimiterVST {
public:
    ClipPathLimiter()
        : QuenbyLimiterVST(nullptr) {}
    void processHostFrames(const spl::HostFrames& host) override {
        AbstractAudioEffect::processHostFrames(host);
    }
};

template <typename Sample>
struct HostStream {
    std::vector<Sample> channels[2];
};

// Music-like material with peaks above full scale and a non-finite sample now
// and then, in the host's sample type.
template <typename Sample>
HostStream<Sample> input(uint32_t frames) {
    const std::vector<double> interleaved = testsignal::musicLikeStereo(frames, {});
    HostStream<Sample> stream;
    const Sample bad[] = {std::numeric_limits<Sample>::quiet_NaN(),
                          std::numeric_limits<Sample>::infinity(),
                          -std::numeric_limits<Sample>::infinity()};
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < 2; ++c)
            stream.channels[c].push_back(
                f % 1733 == 100 + 7 * c ? bad[f % 3] : static_cast<Sample>(interleaved[2 * f + c]));
    return stream;
}

// Runs the effect over the stream in the host's calls, changing the settings
// every few calls as automation would; answers what the host received, and
// leaves in `in` what the effect left in the host's input buffers.
template <typename Sample>
HostStream<Sample> run(QuenbyLimiterVST& effect, HostStream<Sample>& in,
                       const std::vector<uint32_t>& calls) {
    HostStream<Sample> out;
    out.channels[0].assign(in.channels[0].size(), Sample(7));
    out.channels[1].assign(in.channels[1].size(), Sample(7));
    std::size_t start = 0;
    for (std::size_t call = 0; call < calls.size(); ++call) {
        if (call % 5 == 0) {
            effect.setParameter(QuenbyLimiterVST::kInGain, static_cast<float>(call % 7) / 7.0f);
            effect.setParameter(QuenbyLimiterVST::kCeiling, static_cast<float>(call % 3) / 3.0f);
            effect.setParameter(QuenbyLimiterVST::kHardLimit, call % 2 == 0 ? 1.0f : 0.0f);
        }
        Sample* inputs[] = {in.channels[0].data() + start, in.channels[1].data() + start};
        Sample* outputs[] = {out.channels[0].data() + start, out.channels[1].data() + start};
        const auto frames = static_cast<VstInt32>(calls[call]);
        if constexpr (std::is_same_v<Sample, float>)
            effect.processReplacing(inputs, outputs, frames);
        else
            effect.processDoubleReplacing(inputs, outputs, frames);
        start += calls[call];
    }
    return out;
}

template <typename Sample>
void expectPathsAgree(uint32_t declared, const std::vector<uint32_t>& calls) {
    uint32_t frames = 0;
    for (const uint32_t call : calls)
        frames += call;
    HostStream<Sample> directIn = input<Sample>(frames);
    HostStream<Sample> clipIn = directIn;

    QuenbyLimiterVST direct(nullptr);
    ClipPathLimiter clip;
    for (QuenbyLimiterVST* effect :
         {static_cast<QuenbyLimiterVST*>(&direct), static_cast<QuenbyLimiterVST*>(&clip)}) {
        if (declared > 0)
            effect->dispatcher(effSetBlockSize, 0, declared, nullptr, 0.0f);
        effect->dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    const HostStream<Sample> directOut = run(direct, directIn, calls);
    const HostStream<Sample> clipOut = run(clip, clipIn, calls);
    for (std::size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(directOut.channels[c], clipOut.channels[c]) << "channel " << c;
        for (std::size_t f = 0; f < frames; ++f) {
            // Both replaced the same bad input samples by 0.0 (NaN compares unequal).
            ASSERT_EQ(directIn.channels[c][f], clipIn.channels[c][f]) << "frame " << f;
        }
    }
    EXPECT_EQ(direct.getAeffect()->initialDelay, clip.getAeffect()->initialDelay);
}

// `kept` calls of `block` frames, then `count` calls of random sizes up to `largest`.
std::vector<uint32_t> calls(uint32_t block, std::size_t kept, uint32_t largest, std::size_t count,
                            uint32_t seed) {
    std::vector<uint32_t> sizes(kept, block);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < count; ++i)
        sizes.push_back(1 + static_cast<uint32_t>(random() % largest));
    return sizes;
}

TEST(LimiterPaths, ClipPathAndDirectPathGiveTheHostTheSameOutput) {
    // The first short call comes at once, or (after blocks that are never short)
    // once the processed audio flows, so that silence and audio share calls.
    const struct {
        const char* what;
        uint32_t declared;
        std::vector<uint32_t> calls;
    } cases[] = {
        {"undeclared, random blocks up to 5000 frames", 0, calls(0, 0, 5000, 60, 3)},
        {"undeclared, 8192 frames, then random blocks", 0, calls(8192, 6, 5000, 40, 4)},
        {"declared 1024, kept", 1024, calls(1024, 80, 1, 0, 0)},
        {"declared 1024, kept, then random blocks", 1024, calls(1024, 40, 1024, 200, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPathsAgree<float>(c.declared, c.calls);
        expectPathsAgree<double>(c.declared, c.calls);
    }
}

} // namespace
