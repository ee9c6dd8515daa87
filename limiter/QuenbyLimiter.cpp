#include "limiter/QuenbyLimiter.h"

#include "limiter/QuenbyLimiterSites.h"

#include "platform/cpudispatch.h"
#include "spl/error.h"
#include "spl/util.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) && !defined(QUENBY_SCALAR_PEAK_SCAN)
#include <emmintrin.h>
#define QUENBY_SSE2_PEAK_SCAN 1
// Processors with AVX2 scan four samples with one vector per operand; which
// scan runs is decided per call from the processor's feature bits (which the
// runtime reads when the library loads).
#if defined(QUENBY_CPU_DISPATCH) && !defined(QUENBY_NO_AVX2_PEAK_SCAN)
#include <immintrin.h>
#define QUENBY_AVX2_PEAK_SCAN 1
#endif
#endif

namespace {

using QuenbyLimiterSites::kBlockLengthCheck;
using QuenbyLimiterSites::kLengthCheck;
using QuenbyLimiterSites::kUnit;

// Entries past the last kept peak that a scan may write (the SSE2 scan stores four
// candidates at a time); every peak list has this much room beyond 2N entries.
constexpr std::size_t kScanOverwrite = 3;

uint32_t checkedBlockLength(uint32_t blockLength) {
    if (!spl::isPowerOfTwo(blockLength) || blockLength > QuenbyLimiter::kMaxBlockLength)
        spl::raiseError(spl::kAssertionError, kUnit, kBlockLengthCheck);
    return blockLength;
}

// Target gain of a peak: ceiling / magnitude, capped at 1.0. A magnitude of 0 gives
// infinity and one that is not a number gives NaN; both fail the comparison and
// target 1.0. Written without a branch, as peaks fall above and below the ceiling
// at random.
inline double targetGain(double magnitude, double ceilingGain) {
    const double g = ceilingGain / magnitude;
    return g < 1.0 ? g : 1.0;
}

inline double clipped(double v, double ceilingGain) {
    v = v > ceilingGain ? ceilingGain : v;
    return v < -ceilingGain ? -ceilingGain : v;
}

// Peak scan over `count` consecutive window samples, x[0] at window position
// `position`; x[-1] and x[-2] must be the two samples before it. Appends to `out`
// (after `found` entries) the position of every sample that is a strict extremum
// leading away from zero, and returns the new number of entries. Branch-free: every
// candidate is written and kept only by advancing `found`, so `out` needs room for
// one entry past those kept.
//
// Legend: x, y, z = a sample and the two before it, d = y - z the slope into y, the
// candidate peak; y is one when the slope changes sign there, (x - y) * d < 0, and
// leads away from zero, d * y > 0.
std::size_t scanScalar(const double* x, uint32_t count, uint32_t position, uint32_t* out,
                       std::size_t found) {
    double z = x[-2];
    double y = x[-1];
    for (uint32_t j = 0; j < count; ++j) {
        const double d = y - z;
        const bool peak = ((x[j] - y) * d < 0.0) & (d * y > 0.0);
        out[found] = position + j - 1;
        found += peak ? 1 : 0;
        z = y;
        y = x[j];
    }
    return found;
}

#if defined(QUENBY_SSE2_PEAK_SCAN)
// Bit i of the result is set when lane i's y is a peak, computed per lane exactly
// as scanScalar does for one sample (same legend).
inline int peakMask(__m128d x, __m128d y, __m128d z) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d d = _mm_sub_pd(y, z);
    const __m128d turns = _mm_cmplt_pd(_mm_mul_pd(_mm_sub_pd(x, y), d), zero);
    const __m128d away = _mm_cmpgt_pd(_mm_mul_pd(d, y), zero);
    return _mm_movemask_pd(_mm_and_pd(turns, away));
}

// For every 4-bit peak mask, the indices of its set bits packed to the front (the
// rest 0) and how many there are.
struct PackTable {
    alignas(16) int32_t indices[16][4];
    uint32_t counts[16];
};
constexpr PackTable makePackTable() {
    PackTable table{};
    for (int mask = 0; mask < 16; ++mask) {
        uint32_t count = 0;
        for (int32_t bit = 0; bit < 4; ++bit)
            if ((mask >> bit) & 1)
                table.indices[mask][count++] = bit;
        table.counts[mask] = count;
    }
    return table;
}
constexpr PackTable kPackTable = makePackTable();

// Stores the candidate positions of four consecutive samples packed by their peak
// mask at out[found] (all four written, the peaks first) and answers the new count.
inline std::size_t storePeaks(int peaks, __m128i candidates, uint32_t* out, std::size_t found) {
    const __m128i indices =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable.indices[peaks]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + found), _mm_add_epi32(candidates, indices));
    return found + kPackTable.counts[peaks];
}

// The same scan, four samples per step: the four candidate positions are packed by
// their peak mask and stored at once, and `found` advances by the number of peaks,
// so `out` needs room for kScanOverwrite entries past those kept.
std::size_t scanSse2(const double* x, uint32_t count, uint32_t position, uint32_t* out,
                     std::size_t found) {
    uint32_t j = 0;
    __m128i candidates = _mm_set1_epi32(static_cast<int32_t>(position - 1));
    const __m128i four = _mm_set1_epi32(4);
    for (; j + 4 <= count; j += 4) {
        const __m128d x0 = _mm_loadu_pd(x + j);
        const __m128d x1 = _mm_loadu_pd(x + j + 2);
        const int peaks = peakMask(x0, _mm_loadu_pd(x + j - 1), _mm_loadu_pd(x + j - 2)) |
                          peakMask(x1, _mm_loadu_pd(x + j + 1), x0) << 2;
        found = storePeaks(peaks, candidates, out, found);
        candidates = _mm_add_epi32(candidates, four);
    }
    return scanScalar(x + j, count - j, position + j, out, found);
}
#endif

#if defined(QUENBY_AVX2_PEAK_SCAN)
// The same scan with four samples per vector (same legend as scanScalar); the
// ordered, quiet compares give false for NaN, as the scalar comparisons do.
QUENBY_AVX2_ONLY std::size_t scanAvx2(const double* x, uint32_t count, uint32_t position,
                                      uint32_t* out, std::size_t found) {
    uint32_t j = 0;
    __m128i candidates = _mm_set1_epi32(static_cast<int32_t>(position - 1));
    const __m128i four = _mm_set1_epi32(4);
    const __m256d zero = _mm256_setzero_pd();
    for (; j + 4 <= count; j += 4) {
        const __m256d xv = _mm256_loadu_pd(x + j);
        const __m256d y = _mm256_loadu_pd(x + j - 1);
        const __m256d d = _mm256_sub_pd(y, _mm256_loadu_pd(x + j - 2));
        const __m256d turns =
            _mm256_cmp_pd(_mm256_mul_pd(_mm256_sub_pd(xv, y), d), zero, _CMP_LT_OQ);
        const __m256d away = _mm256_cmp_pd(_mm256_mul_pd(d, y), zero, _CMP_GT_OQ);
        const int peaks = _mm256_movemask_pd(_mm256_and_pd(turns, away));
        found = storePeaks(peaks, candidates, out, found);
        candidates = _mm_add_epi32(candidates, four);
    }
    return scanScalar(x + j, count - j, position + j, out, found);
}
#endif

// Where a de-interleaving write puts one channel's samples and lists its peaks.
struct ChannelSink {
    double* plane;   // the channel's window samples for the frames written
    uint32_t* peaks; // the channel's peak list
    std::size_t found;
};

// Writes `count` interleaved stereo frames, times `gain`, into the two sinks' planes
// and scans them as they are written; the first frame lies at window position
// `position`, and the two samples before each plane's first must be in place.
// This portable version writes first and scans the written samples afterwards.
void writeScanScalar(const double* s, uint32_t count, double gain, uint32_t position,
                     ChannelSink& left, ChannelSink& right) {
    for (uint32_t p = 0; p < count; ++p) {
        left.plane[p] = s[2 * std::size_t{p}] * gain;
        right.plane[p] = s[2 * std::size_t{p} + 1] * gain;
    }
    left.found = scanScalar(left.plane, count, position, left.peaks, left.found);
    right.found = scanScalar(right.plane, count, position, right.peaks, right.found);
}

#if defined(QUENBY_SSE2_PEAK_SCAN)
// writeScanScalar four frames per step, over the whole groups of four; answers how
// many frames it took. Each channel's samples are scanned from the registers they
// were de-interleaved into, with y and z shifted in from the step before, so the
// new half of the window is not read a second time.
//
// Legend: x01, x23 = a channel's samples at j, j+1 and j+2, j+3; before = the pair
// at j-2, j-1 (z of the first pair); y = each sample's predecessor.
inline std::size_t scanPairs(__m128d before, __m128d x01, __m128d x23, __m128i candidates,
                             uint32_t* out, std::size_t found) {
    const int peaks = peakMask(x01, _mm_shuffle_pd(before, x01, 1), before) |
                      peakMask(x23, _mm_shuffle_pd(x01, x23, 1), x01) << 2;
    return storePeaks(peaks, candidates, out, found);
}

uint32_t writeScanSse2(const double* s, uint32_t count, double gain, uint32_t position,
                       ChannelSink& left, ChannelSink& right) {
    // Locals, so that the stores through the planes and lists cannot be taken to
    // change the sinks.
    double* const l = left.plane;
    double* const r = right.plane;
    uint32_t* const outL = left.peaks;
    uint32_t* const outR = right.peaks;
    std::size_t foundL = left.found;
    std::size_t foundR = right.found;
    const __m128d g = _mm_set1_pd(gain);
    __m128d beforeL = _mm_loadu_pd(l - 2);
    __m128d beforeR = _mm_loadu_pd(r - 2);
    __m128i candidates = _mm_set1_epi32(static_cast<int32_t>(position - 1));
    const __m128i four = _mm_set1_epi32(4);
    uint32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const double* const f = s + 2 * std::size_t{j};
        const __m128d f0 = _mm_loadu_pd(f);
        const __m128d f1 = _mm_loadu_pd(f + 2);
        const __m128d f2 = _mm_loadu_pd(f + 4);
        const __m128d f3 = _mm_loadu_pd(f + 6);
        const __m128d l01 = _mm_mul_pd(_mm_unpacklo_pd(f0, f1), g);
        const __m128d l23 = _mm_mul_pd(_mm_unpacklo_pd(f2, f3), g);
        const __m128d r01 = _mm_mul_pd(_mm_unpackhi_pd(f0, f1), g);
        const __m128d r23 = _mm_mul_pd(_mm_unpackhi_pd(f2, f3), g);
        _mm_storeu_pd(l + j, l01);
        _mm_storeu_pd(l + j + 2, l23);
        _mm_storeu_pd(r + j, r01);
        _mm_storeu_pd(r + j + 2, r23);
        foundL = scanPairs(beforeL, l01, l23, candidates, outL, foundL);
        foundR = scanPairs(beforeR, r01, r23, candidates, outR, foundR);
        beforeL = l23;
        beforeR = r23;
        candidates = _mm_add_epi32(candidates, four);
    }
    left.found = foundL;
    right.found = foundR;
    return j;
}
#endif

#if defined(QUENBY_AVX2_PEAK_SCAN)
// The same with four samples of a channel per vector (legend as scanPairs; before =
// the vector of the step before, whose upper two lanes are the samples at j-2, j-1).
QUENBY_AVX2_ONLY inline std::size_t scanQuad(__m256d before, __m256d x, __m128i candidates,
                                             uint32_t* out, std::size_t found) {
    const __m256d z = _mm256_permute2f128_pd(before, x, 0x21); // j-2 .. j+1
    const __m256d y = _mm256_shuffle_pd(z, x, 0x5);            // j-1 .. j+2
    const __m256d zero = _mm256_setzero_pd();
    const __m256d d = _mm256_sub_pd(y, z);
    const __m256d turns = _mm256_cmp_pd(_mm256_mul_pd(_mm256_sub_pd(x, y), d), zero, _CMP_LT_OQ);
    const __m256d away = _mm256_cmp_pd(_mm256_mul_pd(d, y), zero, _CMP_GT_OQ);
    return storePeaks(_mm256_movemask_pd(_mm256_and_pd(turns, away)), candidates, out, found);
}

QUENBY_AVX2_ONLY uint32_t writeScanAvx2(const double* s, uint32_t count, double gain,
                                        uint32_t position, ChannelSink& left, ChannelSink& right) {
    double* const l = left.plane; // locals, as in writeScanSse2
    double* const r = right.plane;
    uint32_t* const outL = left.peaks;
    uint32_t* const outR = right.peaks;
    std::size_t foundL = left.found;
    std::size_t foundR = right.found;
    const __m256d g = _mm256_set1_pd(gain);
    __m256d beforeL = _mm256_insertf128_pd(_mm256_setzero_pd(), _mm_loadu_pd(l - 2), 1);
    __m256d beforeR = _mm256_insertf128_pd(_mm256_setzero_pd(), _mm_loadu_pd(r - 2), 1);
    __m128i candidates = _mm_set1_epi32(static_cast<int32_t>(position - 1));
    const __m128i four = _mm_set1_epi32(4);
    uint32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const double* const f = s + 2 * std::size_t{j};
        const __m256d f01 = _mm256_loadu_pd(f);     // l0 r0 l1 r1
        const __m256d f23 = _mm256_loadu_pd(f + 4); // l2 r2 l3 r3
        const __m256d xl =
            _mm256_mul_pd(_mm256_permute4x64_pd(_mm256_unpacklo_pd(f01, f23), 0xD8), g);
        const __m256d xr =
            _mm256_mul_pd(_mm256_permute4x64_pd(_mm256_unpackhi_pd(f01, f23), 0xD8), g);
        _mm256_storeu_pd(l + j, xl);
        _mm256_storeu_pd(r + j, xr);
        foundL = scanQuad(beforeL, xl, candidates, outL, foundL);
        foundR = scanQuad(beforeR, xr, candidates, outR, foundR);
        beforeL = xl;
        beforeR = xr;
        candidates = _mm_add_epi32(candidates, four);
    }
    left.found = foundL;
    right.found = foundR;
    return j;
}
#endif

void writeScan(const double* s, uint32_t count, double gain, uint32_t position, ChannelSink& left,
               ChannelSink& right) {
    // The vector kernels take whole groups of four frames; the portable loop the rest.
    uint32_t done = 0;
#if defined(QUENBY_AVX2_PEAK_SCAN)
    if (quenbyCpuHasAvx2())
        done = writeScanAvx2(s, count, gain, position, left, right);
    else
        done = writeScanSse2(s, count, gain, position, left, right);
#elif defined(QUENBY_SSE2_PEAK_SCAN)
    done = writeScanSse2(s, count, gain, position, left, right);
#endif
    ChannelSink restL{left.plane + done, left.peaks, left.found};
    ChannelSink restR{right.plane + done, right.peaks, right.found};
    writeScanScalar(s + 2 * std::size_t{done}, count - done, gain, position + done, restL, restR);
    left.found = restL.found;
    right.found = restR.found;
}

std::size_t scanRun(const double* x, uint32_t count, uint32_t position, uint32_t* out,
                    std::size_t found) {
#if defined(QUENBY_AVX2_PEAK_SCAN)
    if (quenbyCpuHasAvx2())
        return scanAvx2(x, count, position, out, found);
#endif
#if defined(QUENBY_SSE2_PEAK_SCAN)
    return scanSse2(x, count, position, out, found);
#else
    return scanScalar(x, count, position, out, found);
#endif
}

// Multiplies `count` samples by a stretch of the linear ramp g(k) = gA + (k * step) *
// slope, starting at k = first. k is converted from an integer for every sample
// rather than carried as a sum of doubles, so the samples do not wait on one another
// and the loop vectorises; positions are below 2^21 and fit an int32_t.
QUENBY_WITH_AVX2_BUILD void applyRamp(double* s, uint32_t count, uint32_t first, double gA,
                                      double step, double slope) {
    const auto k0 = static_cast<int32_t>(first);
    const auto end = static_cast<int32_t>(count);
    for (int32_t j = 0; j < end; ++j)
        s[j] *= gA + (static_cast<double>(k0 + j) * step) * slope;
}

// Segments up to this many frames are scaled by an inline loop rather than a call.
constexpr uint32_t kInlineSpan = 8;

// 1.0 / span for the spans music mostly has, so that a segment does not wait on a
// division for its step. Each entry is the correctly rounded quotient, exactly what
// the division gives.
constexpr uint32_t kReciprocalSpans = 64;
struct ReciprocalTable {
    double values[kReciprocalSpans];
};
constexpr ReciprocalTable makeReciprocalTable() {
    ReciprocalTable table{};
    for (uint32_t span = 1; span < kReciprocalSpans; ++span)
        table.values[span] = 1.0 / static_cast<double>(span);
    return table;
}
constexpr ReciprocalTable kReciprocals = makeReciprocalTable();

inline double reciprocal(uint32_t span) {
    return span < kReciprocalSpans ? kReciprocals.values[span] : 1.0 / static_cast<double>(span);
}

} // namespace

QuenbyLimiter::QuenbyLimiter(uint32_t blockLength)
    : blockLength_(checkedBlockLength(blockLength))
    , planes_{std::vector<double>(kGuardSamples + 2 * std::size_t{blockLength_}),
              std::vector<double>(kGuardSamples + 2 * std::size_t{blockLength_})}
    , ringMask_(2 * blockLength_ - 1)
    , peaks_{std::vector<uint32_t>(2 * std::size_t{blockLength_} + kScanOverwrite),
             std::vector<uint32_t>(2 * std::size_t{blockLength_} + kScanOverwrite)}
    , magnitudes_(2 * std::size_t{blockLength_} + kScanOverwrite)
    , segments_(2 * std::size_t{blockLength_} + kScanOverwrite) {
}

QuenbyLimiter::~QuenbyLimiter() = default;

void QuenbyLimiter::process(spl::Clip& block) {
    const uint32_t n = blockLength_;
    if (block.getLength() != n)
        spl::raiseError(spl::kAssertionError, kUnit, kLengthCheck);

    // A stereo DefaultClip (the owner's case) is worked on in its storage.
    if (auto* stored = dynamic_cast<spl::DefaultClip*>(&block);
        stored != nullptr && stored->getChannels() == kChannels) {
        const FramePieces frames{stored->writeFrames(0, 0, n), n, nullptr};
        processFrames(frames, frames);
        return;
    }

    // Any other clip takes the gain in place through setValue and then must pass
    // the join's channel check against the previous block's shape.
    const double gain = spl::decibelsToGain(inGain);
    const uint32_t channels = block.getChannels();
    for (uint32_t p = 0; p < n; ++p)
        for (uint32_t ch = 0; ch < channels; ++ch)
            block.setValue(ch, p, block.getValue(ch, p) * gain);
    const spl::ConcatClip joined(spl::ZeroClip(n, kChannels), block);
    (void)joined;

    // Nothing below can fail.
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        scanOlderHalf(ch);
    double* const l = sampleAt(0, n);
    double* const r = sampleAt(1, n);
    for (uint32_t p = 0; p < n; ++p) {
        l[p] = block.getValue(0, p);
        r[p] = block.getValue(1, p);
    }
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        peakCounts_[ch] = scanRun(sampleAt(ch, n), n, n, peaks_[ch].data(), peakCounts_[ch]);
    const double c = spl::decibelsToGain(ceiling);
    const double minimumGain = applyGainCurves(c);
    const double* const outL = sampleAt(0, 0);
    const double* const outR = sampleAt(1, 0);
    for (uint32_t p = 0; p < n; ++p) {
        block.setValue(0, p, hardLimit ? clipped(outL[p], c) : outL[p]);
        block.setValue(1, p, hardLimit ? clipped(outR[p], c) : outR[p]);
    }
    finishCall(minimumGain);
}

void QuenbyLimiter::processFrames(const FramePieces& incoming, const FramePieces& outgoing) {
    const uint32_t n = blockLength_;
    if (incoming.firstFrames > n || outgoing.firstFrames > n ||
        (incoming.firstFrames < n && incoming.second == nullptr) ||
        (outgoing.firstFrames < n && outgoing.second == nullptr))
        spl::raiseError(spl::kAssertionError, kUnit, kLengthCheck);

    const double gain = spl::decibelsToGain(inGain);
    const double c = spl::decibelsToGain(ceiling);
    for (uint32_t ch = 0; ch < kChannels; ++ch)
        scanOlderHalf(ch);
    writeIncoming(incoming.first, 0, incoming.firstFrames, gain);
    writeIncoming(incoming.second, incoming.firstFrames, n - incoming.firstFrames, gain);
    const double minimumGain = applyGainCurves(c);
    readOutgoing(outgoing.first, 0, outgoing.firstFrames, c);
    readOutgoing(outgoing.second, outgoing.firstFrames, n - outgoing.firstFrames, c);
    finishCall(minimumGain);
}

double QuenbyLimiter::applyGainCurves(double ceilingGain) {
    const uint32_t n = blockLength_;
    double minimumGain = 1.0;
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        lastPeakPosition_[ch] = applyGainCurve(ch, peakCounts_[ch], ceilingGain, minimumGain);
        lastValue_[ch] = *sampleAt(ch, 2 * n - 1);
        secondLastValue_[ch] = *sampleAt(ch, 2 * n - 2);
    }
    return minimumGain;
}

void QuenbyLimiter::finishCall(double minimumGain) {
    frontFrame_ ^= blockLength_; // the incoming half becomes the previous block
    maxReduction_.store(minimumGain, std::memory_order_relaxed);
}

void QuenbyLimiter::writeIncoming(const double* s, uint32_t from, uint32_t count,
                                  double gainFactor) {
    if (count == 0)
        return;
    const uint32_t position = blockLength_ + from;
    ChannelSink left{sampleAt(0, position), peaks_[0].data(), peakCounts_[0]};
    ChannelSink right{sampleAt(1, position), peaks_[1].data(), peakCounts_[1]};
    writeScan(s, count, gainFactor, position, left, right);
    peakCounts_[0] = left.found;
    peakCounts_[1] = right.found;
}

// Legend: l, r = the left and right planes' halves, s = interleaved samples.
QUENBY_WITH_AVX2_BUILD void QuenbyLimiter::readOutgoing(double* s, uint32_t from, uint32_t count,
                                                        double ceilingGain) {
    const double* const l = sampleAt(0, from);
    const double* const r = sampleAt(1, from);
    if (hardLimit) {
        for (uint32_t p = 0; p < count; ++p) {
            s[2 * std::size_t{p}] = clipped(l[p], ceilingGain);
            s[2 * std::size_t{p} + 1] = clipped(r[p], ceilingGain);
        }
    } else {
        for (uint32_t p = 0; p < count; ++p) {
            s[2 * std::size_t{p}] = l[p];
            s[2 * std::size_t{p} + 1] = r[p];
        }
    }
}

void QuenbyLimiter::scanOlderHalf(uint32_t channel) {
    const uint32_t n = blockLength_;
    const uint32_t previousLastPeak = lastPeakPosition_[channel];
    uint32_t* const out = peaks_[channel].data();

    // A peak at position p survives only when p + N >= previousLastPeak; the one at
    // p is found at step p + 1, which reads the samples at p - 1 .. p + 1.
    std::size_t found = 0;
    if (previousLastPeak <= n)
        out[found++] = 0; // the opening peak
    const uint32_t first = previousLastPeak > n ? previousLastPeak - n + 1 : 2;

    // Scan the older half from `first`, in contiguous storage. When it lies at the
    // ring's end, mirror its last two samples before the ring's start, where the
    // newer half's scan reads them.
    if (first < n)
        found = scanRun(sampleAt(channel, first), n - first, first, out, found);
    double* const plane = planes_[channel].data();
    plane[0] = plane[kGuardSamples + ringMask_ - 1];
    plane[1] = plane[kGuardSamples + ringMask_];
    peakCounts_[channel] = found;
}

// Legend: a, b = the positions of two successive peaks, gA, gB their target gains,
// k = a frame's distance from a.
QUENBY_WITH_AVX2_BUILD uint32_t QuenbyLimiter::applyGainCurve(uint32_t channel, std::size_t count,
                                                              double ceilingGain,
                                                              double& minimumGain) {
    if (count == 0)
        return 0;
    const uint32_t n = blockLength_;
    const uint32_t* const peaks = peaks_[channel].data();
    double* const magnitudes = magnitudes_.data();
    uint32_t* const segments = segments_.data();

    // The segments that change anything (segment j runs from peak j - 1 to peak j),
    // listed without a branch, as loud peaks fall among the others at random. A
    // peak whose magnitude is not above the ceiling (or not a number) targets 1.0,
    // so a segment between two such peaks scales by exactly 1.0 and is left out;
    // testing the magnitude keeps the divisions out of the list, and a segment kept
    // whose gains both round to 1.0 still scales by exactly 1.0. The magnitudes are
    // kept because the samples at the peaks are scaled below.
    const double* const ring = sampleAt(channel, 0) - frontFrame_;
    const uint32_t front = frontFrame_;
    const uint32_t mask = ringMask_;
    std::size_t active = 0;
    magnitudes[0] = std::fabs(ring[(front + peaks[0]) & mask]);
    bool loudA = magnitudes[0] > ceilingGain;
    for (std::size_t j = 1; j < count; ++j) {
        const double magnitude = std::fabs(ring[(front + peaks[j]) & mask]);
        magnitudes[j] = magnitude;
        const bool loudB = magnitude > ceilingGain;
        segments[active] = static_cast<uint32_t>(j);
        active += loudA | loudB;
        loudA = loudB;
    }

    // Per segment g = gA + (k * step) * slope over [a, b). A segment never scales b
    // itself; g is monotonic in k, so a segment's smallest gain is at one of its
    // ends. Short segments, the common case, are scaled inline; one that crosses
    // the middle of the window is drawn in two contiguous pieces.
    double m = minimumGain;
    for (std::size_t i = 0; i < active; ++i) {
        const uint32_t j = segments[i];
        const uint32_t a = peaks[j - 1];
        const uint32_t b = peaks[j];
        const double gA = targetGain(magnitudes[j - 1], ceilingGain);
        const double slope = targetGain(magnitudes[j], ceilingGain) - gA;
        const uint32_t span = b - a;
        const double step = reciprocal(span);
        if (a < n && b > n) {
            applyRamp(sampleAt(channel, a), n - a, 0, gA, step, slope);
            applyRamp(sampleAt(channel, n), b - n, n - a, gA, step, slope);
        } else if (span <= kInlineSpan) {
            double* const s = sampleAt(channel, a);
            for (int32_t k = 0; k < static_cast<int32_t>(span); ++k)
                s[k] *= gA + (static_cast<double>(k) * step) * slope;
        } else {
            applyRamp(sampleAt(channel, a), span, 0, gA, step, slope);
        }
        const double lastGain = gA + (static_cast<double>(span - 1) * step) * slope;
        m = std::min(m, std::min(gA, lastGain));
    }
    minimumGain = m;
    return peaks[count - 1];
}

void QuenbyLimiter::copyPreviousBlock(spl::DefaultClip& out) const {
    const uint32_t n = blockLength_;
    out.assign(spl::ZeroClip(n, kChannels));
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
        const double* const s = sampleAt(ch, 0);
        for (uint32_t p = 0; p < n; ++p)
            out.setValue(ch, p, s[p]);
    }
}
