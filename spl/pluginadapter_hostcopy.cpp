#include "spl/pluginadapter_hostcopy.h"

#include "spl/cpudispatch.h"

#include <cfloat>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The plain loops below are written for the compiler's vectoriser: no branch, no
// call, one frame per iteration.

namespace spl {

namespace {

template <typename Sample>
uint32_t interleave(const Sample* left, const Sample* right, double* out,
                    uint32_t frames) noexcept {
    uint32_t bad = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        const Sample l = left[f];
        const Sample r = right[f];
        bad |= nonFinite(l) | nonFinite(r);
        out[2 * std::size_t{f}] = static_cast<double>(l);
        out[2 * std::size_t{f} + 1] = static_cast<double>(r);
    }
    return bad;
}

template <typename Sample>
void split(const double* in, Sample* left, Sample* right, uint32_t frames) noexcept {
    for (uint32_t f = 0; f < frames; ++f) {
        left[f] = toHostSample<Sample>(in[2 * std::size_t{f}]);
        right[f] = toHostSample<Sample>(in[2 * std::size_t{f} + 1]);
    }
}

#if defined(QUENBY_CPU_DISPATCH)
// With AVX2 the bit test of toHostSample becomes a vector compare of 64-bit lanes.
QUENBY_AVX2_ONLY void splitToFloatAvx2(const double* in, float* left, float* right,
                                       uint32_t frames) noexcept {
    split(in, left, right, frames);
}
#endif

// Without AVX2 there is no 64-bit lane compare, so the float case takes two
// frames per step with SSE2's floating-point compare (false for NaN, so NaN
// becomes 0 too); the rest, and other processors, take the plain loop.
void splitToFloatBaseline(const double* in, float* left, float* right, uint32_t frames) noexcept {
    uint32_t f = 0;
#if defined(__SSE2__)
    const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d largest = _mm_set1_pd(double{FLT_MAX});
    for (; f + 2 <= frames; f += 2) {
        __m128d first = _mm_loadu_pd(in + 2 * std::size_t{f});      // L0 R0
        __m128d second = _mm_loadu_pd(in + 2 * std::size_t{f} + 2); // L1 R1
        first = _mm_and_pd(first, _mm_cmple_pd(_mm_and_pd(first, magnitudeMask), largest));
        second = _mm_and_pd(second, _mm_cmple_pd(_mm_and_pd(second, magnitudeMask), largest));
        const __m128 pairs = _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second));
        const __m128 split = _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 1, 2, 0)); // L0 L1 R0 R1
        _mm_storel_pi(reinterpret_cast<__m64*>(left + f), split);
        _mm_storeh_pi(reinterpret_cast<__m64*>(right + f), split);
    }
#endif
    split(in + 2 * std::size_t{f}, left + f, right + f, frames - f);
}

} // namespace

QUENBY_WITH_AVX2_BUILD uint32_t interleaveStereo(const float* left, const float* right, double* out,
                                                 uint32_t frames) noexcept {
    return interleave(left, right, out, frames);
}

QUENBY_WITH_AVX2_BUILD uint32_t interleaveStereo(const double* left, const double* right,
                                                 double* out, uint32_t frames) noexcept {
    return interleave(left, right, out, frames);
}

void splitStereo(const double* in, float* left, float* right, uint32_t frames) noexcept {
#if defined(QUENBY_CPU_DISPATCH)
    if (quenbyCpuHasAvx2()) {
        splitToFloatAvx2(in, left, right, frames);
        return;
    }
#endif
    splitToFloatBaseline(in, left, right, frames);
}

QUENBY_WITH_AVX2_BUILD void splitStereo(const double* in, double* left, double* right,
                                        uint32_t frames) noexcept {
    split(in, left, right, frames);
}

} // namespace spl
