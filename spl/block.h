// Block processors that transform every channel of a clip in place: a constant
// gain, the real discrete Fourier transform, the discrete cosine transform and
// table multipliers that apply window shapes.
//
// The transforms work on power-of-two lengths of at least 2 frames; any other
// length fails with spl's runtime error, unit "block" (check 79: fewer than 2
// frames, check 81: not a power of two). Clip failures during the per-channel
// copies pass through.
//
// Thread contract: an object is used by one thread at a time. A transform allocates
// only when it meets a length it has not prepared (prepare() does that ahead of
// time); a table multiplier only when the clip length changes. With those lengths
// prepared, process() allocates nothing when the clip is a DefaultClip.
#pragma once

#include "spl/blockprocessor.h"
#include "spl/clip.h"
#include "spl/fft.h"

#include <cmath>
#include <cstdint>

namespace spl {

// Multiplies every sample by a constant factor, frame by frame and, within a
// frame, channel by channel, through getValue/setValue (on a DefaultClip straight
// on its storage, with the same result).
class Amplifier : public BlockProcessor {
public:
    explicit Amplifier(double factor = 1.0)
        : factor_(factor) {}

    void process(Clip& block) override;

    double getFactor() const { return factor_; }
    void setFactor(double factor) { factor_ = factor; }

private:
    double factor_;
};

// Shared part of the transforms: the tables of one prepared length, the
// one-channel work area and the final scaling by sqrt(2 / N).
//
// Invariant: the tables are valid for getPreparedLength() frames (0 before the
// first preparation). Preparing the length that is already prepared does nothing,
// so tables are built once per length and reused by every later call.
class FFTBase : public BlockProcessor {
public:
    FFTBase(const FFTBase&) = delete;
    FFTBase& operator=(const FFTBase&) = delete;

    // Checks `length` (79: below 2, 81: not a power of two) and builds the tables
    // unless they are prepared for it already. Allocates when it builds.
    void prepare(uint32_t length);

    uint32_t getPreparedLength() const { return kernel_.getLength(); }
    // How many times tables have been built; observable proof of their reuse.
    uint64_t getPreparationCount() const { return preparations_; }

protected:
    FFTBase() = default;

    // Prepares the clip's length, runs `transform(values)` on each channel in turn
    // (copied into the work area and back) and scales the clip by sqrt(2 / N).
    template <typename Transform>
    void transformChannels(Clip& block, Transform transform);

    FourierKernel& kernel() { return kernel_; }

private:
    FourierKernel kernel_;
    uint64_t preparations_ = 0;
    Amplifier scaling_;
    ValueArray work_;
};

template <typename Transform>
void FFTBase::transformChannels(Clip& block, Transform transform) {
    const uint32_t length = block.getLength();
    prepare(length);
    // DefaultClip loads one channel in place. The base setChannel reshapes the clip
    // through setLength, which would clear the other channels, so any other clip
    // takes the channel back sample by sample.
    auto* stored = dynamic_cast<DefaultClip*>(&block);
    for (uint32_t c = 0; c < block.getChannels(); ++c) {
        block.getChannel(work_, c);
        transform(&work_[0]);
        if (stored != nullptr) {
            stored->setChannel(work_, c);
        } else {
            for (uint32_t p = 0; p < length; ++p)
                block.setValue(c, p, work_[p]);
        }
    }
    scaling_.setFactor(std::sqrt(2.0 / double(length)));
    scaling_.process(block);
}

// The real DFT of each channel. Direction >= 0: the forward transform
//   R[k] = sum_j a[j] cos(2 pi j k / N) (0 <= k <= N/2),
//   I[k] = sum_j a[j] sin(2 pi j k / N) (0 < k < N/2),
// packed as a[0] = R[0], a[1] = R[N/2], a[2k] = R[k], a[2k+1] = I[k].
// Direction < 0: the inverse from that packing,
//   a[k] = (R[0] + R[N/2] cos(pi k)) / 2 + sum_{j=1}^{N/2-1} (R[j] cos + I[j] sin)(2 pi j k / N).
// Both are followed by the factor sqrt(2 / N), so forward then inverse restores the
// input.
class RealDiscreteFourierTransform : public FFTBase {
public:
    static constexpr int kForward = 1;
    static constexpr int kInverse = -1;

    explicit RealDiscreteFourierTransform(int direction = kForward)
        : direction_(direction) {}

    void process(Clip& block) override;
    int getDirection() const { return direction_; }

private:
    int direction_;
};

// The DCT of each channel, followed by the factor sqrt(2 / N).
// Direction < 0: C[k] = sum_j a[j] cos(pi (j + 1/2) k / N).
// Direction >= 0: C[k] = sum_j a[j] cos(pi j (k + 1/2) / N).
// The second is the transpose of the first but weighs a[0] fully, so running the
// direction < 0 and then the direction >= 0 gives a + mean(a); halving the first
// coefficient in between restores a exactly.
class DiscreteCosineTransform : public FFTBase {
public:
    static constexpr int kSynthesis = 1;
    static constexpr int kAnalysis = -1;

    explicit DiscreteCosineTransform(int direction = kAnalysis)
        : direction_(direction) {}

    void process(Clip& block) override;
    int getDirection() const { return direction_; }

private:
    int direction_;
};

// Multiplies each frame by the table value at its position. The table has one
// value per frame and is rebuilt by makeTable() only when the clip length changes.
class TableMultiplier : public BlockProcessor {
public:
    TableMultiplier(const TableMultiplier&) = delete;
    TableMultiplier& operator=(const TableMultiplier&) = delete;

    void process(Clip& block) override;

    const ValueArray& getTable() const { return table_; }

protected:
    TableMultiplier() = default;

    // Fills table(), which already holds `length` zeros, with the window shape.
    virtual void makeTable(uint32_t length) = 0;
    ValueArray& table() { return table_; }

private:
    ValueArray table_;
};

// The window shapes below use x = p / length for p = 0 .. length - 1.

// sin(2 pi x).
class SineTable : public TableMultiplier {
protected:
    void makeTable(uint32_t length) override;
};

// cos(2 pi x).
class CosineTable : public TableMultiplier {
protected:
    void makeTable(uint32_t length) override;
};

// 0.5 - 0.5 cos(2 pi (x - 0.5)): 1 at both ends, 0 in the middle.
class RaisedCosineTable : public TableMultiplier {
protected:
    void makeTable(uint32_t length) override;
};

// sin(pi/2 sin^2(pi x)): its square and that of the same window shifted by half
// its length add up to 1.
class PowerComplementarySineTable : public TableMultiplier {
protected:
    void makeTable(uint32_t length) override;
};

// 2x in the first half (x < 0.5), 1 - 2 (x - 0.5) in the second: 0 at the start,
// 1 in the middle, never above 1 (odd lengths peak just below it).
class TriangleTable : public TableMultiplier {
protected:
    void makeTable(uint32_t length) override;
};

// 1 / (1 + e^(-s y)) with y = 4 (x - 0.25) for x < 0.5 and y = -4 (x - 0.75)
// otherwise: a logistic rise and fall of steepness s, 0.5 at a quarter and at three
// quarters of the length.
class LogisticTable : public TableMultiplier {
public:
    explicit LogisticTable(double steepness)
        : steepness_(steepness) {}

    double getSteepness() const { return steepness_; }

protected:
    void makeTable(uint32_t length) override;

private:
    double steepness_;
};

} // namespace spl
