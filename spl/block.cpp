/*
 * Implements the block processors declared in block.h. Amplifier and TableMultiplier write into a
 * DefaultClip straight through writeFrames and go through getValue/setValue for any other clip,
 * with the same products either way. The transforms check and prepare a length, hand each channel
 * to a FourierKernel routine through FFTBase::transformChannels and then scale by sqrt(2 / N).
 * Table windows are filled by makeTable overrides that share the position and half tests defined
 * here.
 */
#include "spl/block.h"

#include "spl/error.h"
#include "spl/util.h"

#include <cmath>
#include <cstddef>

namespace spl {

namespace {

constexpr const char* kUnit = "block";

// Check numbers of this unit; each stands here once.
enum Check : int {
    kTransformTooShort = 79,
    kTransformNotPowerOfTwo = 81,
};

// x = p / length, and whether p lies in the first half (x < 0.5).
double position(uint32_t p, uint32_t length) {
    return double(p) / double(length);
}
bool inFirstHalf(uint32_t p, uint32_t length) {
    // The doubled position is compared in 64 bits so that it cannot wrap; length 5 puts p = 2 (x =
    // 0.4) in the first half and p = 3 in the second.
    return 2 * uint64_t{p} < length;
}

} // namespace

void Amplifier::process(Clip& block) {
    const uint32_t length = block.getLength();
    if (auto* stored = dynamic_cast<DefaultClip*>(&block)) {
        // The same products, straight on the interleaved storage.
        double* samples = stored->writeFrames(0, 0, length);
        const std::size_t count = std::size_t{length} * stored->getChannels();
        const double factor = factor_;
        for (std::size_t i = 0; i < count; ++i)
            samples[i] *= factor;
        return;
    }
    const uint32_t channels = block.getChannels();
    for (uint32_t p = 0; p < length; ++p)
        for (uint32_t c = 0; c < channels; ++c)
            block.setValue(c, p, block.getValue(c, p) * factor_);
}

void FFTBase::prepare(uint32_t length) {
    // A length of 0 or 1 fails with 79 before the power-of-two test can see it.
    if (length < 2)
        raiseError(kAssertionError, kUnit, kTransformTooShort);
    if (!isPowerOfTwo(length))
        raiseError(kAssertionError, kUnit, kTransformNotPowerOfTwo);
    // A repeated length reuses the tables and the work area and leaves the preparation count
    // unchanged; since every accepted length is at least 2, the first call always builds.
    if (length == kernel_.getLength())
        return;
    kernel_.prepare(length);
    work_.resize(length);
    ++preparations_;
}

void RealDiscreteFourierTransform::process(Clip& block) {
    FourierKernel& k = kernel();
    // A direction of 0 counts as forward.
    if (direction_ >= 0)
        transformChannels(block, [&k](double* values) { k.realForward(values); });
    else
        transformChannels(block, [&k](double* values) { k.realInverse(values); });
}

void DiscreteCosineTransform::process(Clip& block) {
    FourierKernel& k = kernel();
    // Here direction >= 0 selects synthesis and direction < 0 selects analysis.
    if (direction_ >= 0)
        transformChannels(block, [&k](double* values) { k.cosineSynthesis(values); });
    else
        transformChannels(block, [&k](double* values) { k.cosineAnalysis(values); });
}

void TableMultiplier::process(Clip& block) {
    const uint32_t length = block.getLength();
    // The valarray resize refills the table with zeros before makeTable writes it, and a clip of 0
    // frames leaves an empty table with nothing to multiply.
    if (table_.size() != length) {
        table_.resize(length);
        makeTable(length);
    }
    const uint32_t channels = block.getChannels();
    if (auto* stored = dynamic_cast<DefaultClip*>(&block)) {
        double* samples = stored->writeFrames(0, 0, length);
        // Samples are interleaved, so each frame's channels are adjacent and the pointer steps by
        // channels to the next frame.
        for (uint32_t p = 0; p < length; ++p, samples += channels)
            for (uint32_t c = 0; c < channels; ++c)
                samples[c] *= table_[p];
        return;
    }
    for (uint32_t p = 0; p < length; ++p)
        for (uint32_t c = 0; c < channels; ++c)
            block.setValue(c, p, block.getValue(c, p) * table_[p]);
}

void SineTable::makeTable(uint32_t length) {
    for (uint32_t p = 0; p < length; ++p)
        table()[p] = std::sin(2.0 * kPi * position(p, length));
}

void CosineTable::makeTable(uint32_t length) {
    for (uint32_t p = 0; p < length; ++p)
        table()[p] = std::cos(2.0 * kPi * position(p, length));
}

void RaisedCosineTable::makeTable(uint32_t length) {
    for (uint32_t p = 0; p < length; ++p)
        table()[p] = 0.5 - 0.5 * std::cos(2.0 * kPi * (position(p, length) - 0.5));
}

void PowerComplementarySineTable::makeTable(uint32_t length) {
    for (uint32_t p = 0; p < length; ++p) {
        // x = 0.5 gives s = 1 and a peak of sin(pi/2) = 1, while x = 0 gives 0.
        const double s = std::sin(kPi * position(p, length));
        table()[p] = std::sin(0.5 * kPi * s * s);
    }
}

void TriangleTable::makeTable(uint32_t length) {
    // The rising half ends where x reaches 0.5, so an odd length, whose middle frame
    // lies just before x = 0.5, never rises above 1.
    for (uint32_t p = 0; p < length; ++p) {
        const double x = position(p, length);
        // Length 4 gives 0, 0.5, 1, 0.5; length 3 gives 0, 0.667, 0.667.
        table()[p] = inFirstHalf(p, length) ? 2.0 * x : 1.0 - 2.0 * (x - 0.5);
    }
}

void LogisticTable::makeTable(uint32_t length) {
    for (uint32_t p = 0; p < length; ++p) {
        const double x = position(p, length);
        // y is 0 at x = 0.25 and x = 0.75 and reaches its largest value, 1, at x = 0.5, which
        // already falls in the second branch.
        const double y = inFirstHalf(p, length) ? 4.0 * (x - 0.25) : -4.0 * (x - 0.75);
        table()[p] = logistic(steepness_, y);
    }
}

} // namespace spl
