// The one body of each host conversion kernel, for the sources that build them
// (hostframes_kernels.cpp: plain and SSE2; hostframes_kernels_avx2.cpp: AVX2).
// Contracts in hostframes_kernels.h. Internal linkage throughout, so that every
// build keeps its own copies (see platform/vectorlanes.h).
#pragma once

#include "framework/hostframes_kernels.h"
#include "platform/vectorlanes.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace spl {
namespace {

// ---- The plain loops: the reference, and the remaining frames of the others ----
// Written for the compiler's vectoriser: no branch, no call, one frame per step.

template <typename Sample>
uint32_t interleavePlain(const Sample* left, const Sample* right, double* frames,
                         uint32_t count) noexcept {
    uint32_t bad = 0;
    for (uint32_t f = 0; f < count; ++f) {
        const Sample l = left[f];
        const Sample r = right[f];
        bad |= nonFinite(l) | nonFinite(r);
        frames[2 * std::size_t{f}] = static_cast<double>(l);
        frames[2 * std::size_t{f} + 1] = static_cast<double>(r);
    }
    return bad;
}

template <typename Sample>
void splitPlain(const double* frames, Sample* left, Sample* right, uint32_t count) noexcept {
    for (uint32_t f = 0; f < count; ++f) {
        left[f] = toHostSample<Sample>(frames[2 * std::size_t{f}]);
        right[f] = toHostSample<Sample>(frames[2 * std::size_t{f} + 1]);
    }
}

#if defined(__SSE2__)
// ---- The vector bodies, over a lane type L of four doubles ----------------------
// Four frames per step, the rest by the plain loop. The tests on the bits become
// compares on the values: a sample is not finite when its magnitude is above the
// largest double or unordered (NaN); a sample is kept when its magnitude is at
// most the largest value of the host's type, which NaN is not, and a dropped
// lane is masked to +0.0. A float converts to a double exactly, keeping NaN and
// infinity, so the test after conversion is the test on the float.

template <class L>
void loadFrames(const float* left, const float* right, typename L::V& f01, typename L::V& f23) {
    L::framesFromFloats(left, right, f01, f23);
}
template <class L>
void loadFrames(const double* left, const double* right, typename L::V& f01, typename L::V& f23) {
    L::toFrames(L::load(left), L::load(right), f01, f23);
}

template <class L>
void storeFrames(typename L::V f01, typename L::V f23, float* left, float* right) {
    L::framesToFloats(f01, f23, left, right);
}
template <class L>
void storeFrames(typename L::V f01, typename L::V f23, double* left, double* right) {
    typename L::V l;
    typename L::V r;
    L::toPlanes(f01, f23, l, r);
    L::store(left, l);
    L::store(right, r);
}

template <class L, typename Sample>
uint32_t interleaveVector(const Sample* left, const Sample* right, double* frames,
                          uint32_t count) noexcept {
    using V = typename L::V;
    const V largest = L::broadcast(DBL_MAX);
    V bad = L::zero();
    const std::size_t whole = count & ~std::size_t{3}; // in groups of four
    std::size_t f = 0;
    for (; f < whole; f += 4) {
        V f01;
        V f23;
        loadFrames<L>(left + f, right + f, f01, f23);
        bad = L::bitOr(bad, L::bitOr(L::above(L::magnitude(f01), largest),
                                     L::above(L::magnitude(f23), largest)));
        L::store(frames + 2 * f, f01);
        L::store(frames + 2 * f + 4, f23);
    }
    const uint32_t anyBad = L::signs(bad) != 0 ? 1 : 0;
    return anyBad |
           interleavePlain(left + f, right + f, frames + 2 * f, count - static_cast<uint32_t>(f));
}

template <class L, typename Sample>
void splitVector(const double* frames, Sample* left, Sample* right, uint32_t count) noexcept {
    using V = typename L::V;
    const V largest = L::broadcast(sizeof(Sample) == sizeof(float) ? double{FLT_MAX} : DBL_MAX);
    const std::size_t whole = count & ~std::size_t{3}; // in groups of four
    std::size_t f = 0;
    for (; f < whole; f += 4) {
        V f01 = L::load(frames + 2 * f);
        V f23 = L::load(frames + 2 * f + 4);
        f01 = L::bitAnd(f01, L::atMost(L::magnitude(f01), largest));
        f23 = L::bitAnd(f23, L::atMost(L::magnitude(f23), largest));
        storeFrames<L>(f01, f23, left + f, right + f);
    }
    splitPlain(frames + 2 * f, left + f, right + f, count - static_cast<uint32_t>(f));
}

// The kernel set of lane type L.
template <class L>
constexpr HostKernelSet vectorHostKernels(platform::InstructionSet set) {
    return {set, &interleaveVector<L, float>, &interleaveVector<L, double>, &splitVector<L, float>,
            &splitVector<L, double>};
}
#endif

} // namespace
} // namespace spl
