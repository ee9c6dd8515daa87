// The one body of each limiter kernel, for the sources that build them
// (QuenbyLimiterKernels.cpp: plain and SSE2; QuenbyLimiterKernels_avx2.cpp: AVX2).
// Contracts in QuenbyLimiterKernels.h. Internal linkage throughout, so that every
// build keeps its own copies (see platform/vectorlanes.h).
#pragma once

#include "limiter/QuenbyLimiterKernels.h"
#include "platform/vectorlanes.h"

#include <cstddef>
#include <cstdint>

namespace QuenbyLimiterKernels {
namespace {

// ---- The plain loops: the reference, and the remaining samples of the others ----

// Legend: x, y, z = a sample and the two before it, d = y - z the slope into y, the
// candidate peak. Every candidate is written and kept only by advancing `found`.
std::size_t scanPlain(const double* x, uint32_t count, uint32_t position, uint32_t* peaks,
                      std::size_t found) {
    double z = x[-2];
    double y = x[-1];
    for (uint32_t j = 0; j < count; ++j) {
        const double d = y - z;
        const bool peak = ((x[j] - y) * d < 0.0) & (d * y > 0.0);
        peaks[found] = position + j - 1;
        found += peak ? 1 : 0;
        z = y;
        y = x[j];
    }
    return found;
}

// Writes first and scans the written samples afterwards.
void writeScanPlain(const double* frames, uint32_t count, double gain, uint32_t position,
                    ChannelSink& left, ChannelSink& right) {
    for (uint32_t p = 0; p < count; ++p) {
        left.plane[p] = frames[2 * std::size_t{p}] * gain;
        right.plane[p] = frames[2 * std::size_t{p} + 1] * gain;
    }
    left.found = scanPlain(left.plane, count, position, left.peaks, left.found);
    right.found = scanPlain(right.plane, count, position, right.peaks, right.found);
}

// k is converted from an integer for every sample rather than carried as a sum of
// doubles, so the samples do not wait on one another and the loop vectorises.
void rampPlain(double* samples, uint32_t count, uint32_t first, double gA, double step,
               double slope) {
    const auto k0 = static_cast<int32_t>(first);
    const auto end = static_cast<int32_t>(count);
    for (int32_t j = 0; j < end; ++j)
        samples[j] *= gA + (static_cast<double>(k0 + j) * step) * slope;
}

// Legend: l, r = the left and right planes, s = interleaved samples.
void readOutPlain(const double* l, const double* r, double* s, uint32_t count, bool hardLimit,
                  double ceilingGain) {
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

#if defined(__SSE2__)
// ---- The vector bodies, over a lane type L of four doubles ----------------------
// Four samples (or frames) per step, the rest by the plain loop.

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
// mask at peaks[found] (all four written, the peaks first) and answers the new
// count; hence kScanOverwrite.
inline std::size_t storePeaks(int mask, __m128i candidates, uint32_t* peaks, std::size_t found) {
    const __m128i indices =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable.indices[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(peaks + found), _mm_add_epi32(candidates, indices));
    return found + kPackTable.counts[mask];
}

// Bit i is set when lane i's y is a peak, computed per lane exactly as scanPlain
// does for one sample (same legend).
template <class L>
int peakMask(typename L::V x, typename L::V y, typename L::V z) {
    const typename L::V d = L::sub(y, z);
    const typename L::V turns = L::lessThan(L::mul(L::sub(x, y), d), L::zero());
    const typename L::V away = L::greaterThan(L::mul(d, y), L::zero());
    return L::signs(L::bitAnd(turns, away));
}

template <class L>
std::size_t scanVector(const double* x, uint32_t count, uint32_t position, uint32_t* peaks,
                       std::size_t found) {
    __m128i candidates = _mm_set1_epi32(static_cast<int32_t>(position - 1));
    const __m128i four = _mm_set1_epi32(4);
    const std::size_t whole = count & ~std::size_t{3}; // in groups of four
    std::size_t j = 0;
    for (; j < whole; j += 4) {
        const int mask = peakMask<L>(L::load(x + j), L::load(x + j - 1), L::load(x + j - 2));
        found = storePeaks(mask, candidates, peaks, found);
        candidates = _mm_add_epi32(candidates, four);
    }
    const auto done = static_cast<uint32_t>(j);
    return scanPlain(x + j, count - done, position + done, peaks, found);
}

// Each channel's samples are scanned from the registers they were de-interleaved
// into, with y and z shifted in from the step before, so the new samples are not
// read a second time.
//
// Legend: xl, xr = four samples of a channel; beforeL, beforeR = the four before
// them (lanes 2, 3 are the two samples before xl, xr).
template <class L>
void writeScanVector(const double* frames, uint32_t count, double gain, uint32_t position,
                     ChannelSink& left, ChannelSink& right) {
    using V = typename L::V;
    // Locals, so that the stores through the planes and lists cannot be taken to
    // change the sinks.
    double* const l = left.plane;
    double* const r = right.plane;
    uint32_t* const peaksL = left.peaks;
    uint32_t* const peaksR = right.peaks;
    std::size_t foundL = left.found;
    std::size_t foundR = right.found;
    const V g = L::broadcast(gain);
    V beforeL = L::lastTwo(l - 2);
    V beforeR = L::lastTwo(r - 2);
    __m128i candidates = _mm_set1_epi32(static_cast<int32_t>(position - 1));
    const __m128i four = _mm_set1_epi32(4);
    const std::size_t whole = count & ~std::size_t{3}; // in groups of four
    std::size_t j = 0;
    for (; j < whole; j += 4) {
        V xl;
        V xr;
        L::toPlanes(L::load(frames + 2 * j), L::load(frames + 2 * j + 4), xl, xr);
        xl = L::mul(xl, g);
        xr = L::mul(xr, g);
        L::store(l + j, xl);
        L::store(r + j, xr);
        foundL = storePeaks(peakMask<L>(xl, L::shifted1(beforeL, xl), L::shifted2(beforeL, xl)),
                            candidates, peaksL, foundL);
        foundR = storePeaks(peakMask<L>(xr, L::shifted1(beforeR, xr), L::shifted2(beforeR, xr)),
                            candidates, peaksR, foundR);
        beforeL = xl;
        beforeR = xr;
        candidates = _mm_add_epi32(candidates, four);
    }
    ChannelSink restL{l + j, peaksL, foundL};
    ChannelSink restR{r + j, peaksR, foundR};
    const auto done = static_cast<uint32_t>(j);
    writeScanPlain(frames + 2 * j, count - done, gain, position + done, restL, restR);
    left.found = restL.found;
    right.found = restR.found;
}

// k is carried per lane as a double; it stays an integer below 2^31, so every
// value is exact and equals the plain loop's conversion.
template <class L>
void rampVector(double* samples, uint32_t count, uint32_t first, double gA, double step,
                double slope) {
    using V = typename L::V;
    static constexpr double kLanes[4] = {0.0, 1.0, 2.0, 3.0};
    const V a = L::broadcast(gA);
    const V st = L::broadcast(step);
    const V sl = L::broadcast(slope);
    const V four = L::broadcast(4.0);
    V k = L::add(L::broadcast(static_cast<double>(first)), L::load(kLanes));
    const std::size_t whole = count & ~std::size_t{3}; // in groups of four
    std::size_t j = 0;
    for (; j < whole; j += 4) {
        L::store(samples + j, L::mul(L::load(samples + j), L::add(a, L::mul(L::mul(k, st), sl))));
        k = L::add(k, four);
    }
    // count & 3 rather than count - j: the compiler then knows that at most three
    // samples remain and emits no vector loop for them.
    rampPlain(samples + j, count & 3u, first + static_cast<uint32_t>(j), gA, step, slope);
}

// clipped() per lane: v > c ? c : v is lesser(c, v), then v < -c ? -c : v is
// greater(-c, v), NaN passing through both.
template <class L>
void readOutVector(const double* l, const double* r, double* s, uint32_t count, bool hardLimit,
                   double ceilingGain) {
    using V = typename L::V;
    const std::size_t whole = count & ~std::size_t{3}; // in groups of four
    std::size_t p = 0;
    if (hardLimit) {
        const V c = L::broadcast(ceilingGain);
        const V negC = L::broadcast(-ceilingGain);
        for (; p < whole; p += 4) {
            V f01;
            V f23;
            L::toFrames(L::greater(negC, L::lesser(c, L::load(l + p))),
                        L::greater(negC, L::lesser(c, L::load(r + p))), f01, f23);
            L::store(s + 2 * p, f01);
            L::store(s + 2 * p + 4, f23);
        }
    } else {
        for (; p < whole; p += 4) {
            V f01;
            V f23;
            L::toFrames(L::load(l + p), L::load(r + p), f01, f23);
            L::store(s + 2 * p, f01);
            L::store(s + 2 * p + 4, f23);
        }
    }
    readOutPlain(l + p, r + p, s + 2 * p, count - static_cast<uint32_t>(p), hardLimit, ceilingGain);
}

// The kernel set of lane type L.
template <class L>
constexpr KernelSet vectorKernels(platform::InstructionSet set) {
    return {set, &scanVector<L>, &writeScanVector<L>, &rampVector<L>, &readOutVector<L>};
}
#endif

} // namespace
} // namespace QuenbyLimiterKernels
