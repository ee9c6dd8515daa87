#include "framework/pluginadapter_hostcopy.h"

#include "platform/cpudispatch.h"

#include <cfloat>

#if defined(QUENBY_CPU_DISPATCH)
#include <immintrin.h>
#elif defined(__SSE2__)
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
// The AVX2 kernels: four frames per step. The range test of toHostSample is made
// as an ordered, quiet compare |v| <= largest (false for NaN, raising nothing),
// whose mask keeps the sample or makes it +0.0; the test on the input is the
// exponent test of nonFinite on whole vectors. The remaining frames take the
// plain loops.

QUENBY_AVX2_ONLY uint32_t interleaveFloatAvx2(const float* left, const float* right, double* out,
                                              uint32_t frames) noexcept {
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    __m128i bad = _mm_setzero_si128();
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const __m128 l = _mm_loadu_ps(left + f);
        const __m128 r = _mm_loadu_ps(right + f);
        const __m128i lBits = _mm_and_si128(_mm_castps_si128(l), exponent);
        const __m128i rBits = _mm_and_si128(_mm_castps_si128(r), exponent);
        bad = _mm_or_si128(
            bad, _mm_or_si128(_mm_cmpeq_epi32(lBits, exponent), _mm_cmpeq_epi32(rBits, exponent)));
        _mm256_storeu_pd(out + 2 * std::size_t{f}, _mm256_cvtps_pd(_mm_unpacklo_ps(l, r)));
        _mm256_storeu_pd(out + 2 * std::size_t{f} + 4, _mm256_cvtps_pd(_mm_unpackhi_ps(l, r)));
    }
    const uint32_t anyBad = _mm_movemask_epi8(bad) != 0 ? 1 : 0;
    return anyBad | interleave(left + f, right + f, out + 2 * std::size_t{f}, frames - f);
}

QUENBY_AVX2_ONLY uint32_t interleaveDoubleAvx2(const double* left, const double* right, double* out,
                                               uint32_t frames) noexcept {
    const __m256i exponent = _mm256_set1_epi64x(0x7FF0000000000000);
    __m256i bad = _mm256_setzero_si256();
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const __m256d l = _mm256_loadu_pd(left + f);  // L0 L1 L2 L3
        const __m256d r = _mm256_loadu_pd(right + f); // R0 R1 R2 R3
        const __m256i lBits = _mm256_and_si256(_mm256_castpd_si256(l), exponent);
        const __m256i rBits = _mm256_and_si256(_mm256_castpd_si256(r), exponent);
        bad = _mm256_or_si256(bad, _mm256_or_si256(_mm256_cmpeq_epi64(lBits, exponent),
                                                   _mm256_cmpeq_epi64(rBits, exponent)));
        const __m256d even = _mm256_unpacklo_pd(l, r); // L0 R0 L2 R2
        const __m256d odd = _mm256_unpackhi_pd(l, r);  // L1 R1 L3 R3
        _mm256_storeu_pd(out + 2 * std::size_t{f}, _mm256_permute2f128_pd(even, odd, 0x20));
        _mm256_storeu_pd(out + 2 * std::size_t{f} + 4, _mm256_permute2f128_pd(even, odd, 0x31));
    }
    const uint32_t anyBad = _mm256_movemask_epi8(bad) != 0 ? 1 : 0;
    return anyBad | interleave(left + f, right + f, out + 2 * std::size_t{f}, frames - f);
}

// Keeps the lanes whose magnitude is at most `largest`; the others become +0.0.
QUENBY_AVX2_ONLY inline __m256d keepAtMost(__m256d v, __m256d largest) noexcept {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    return _mm256_and_pd(v, _mm256_cmp_pd(_mm256_and_pd(v, magnitude), largest, _CMP_LE_OQ));
}

QUENBY_AVX2_ONLY void splitToFloatAvx2(const double* in, float* left, float* right,
                                       uint32_t frames) noexcept {
    const __m256d largest = _mm256_set1_pd(double{FLT_MAX});
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const __m256d a = keepAtMost(_mm256_loadu_pd(in + 2 * std::size_t{f}), largest);
        const __m256d b = keepAtMost(_mm256_loadu_pd(in + 2 * std::size_t{f} + 4), largest);
        const __m128 first = _mm256_cvtpd_ps(a);  // L0 R0 L1 R1
        const __m128 second = _mm256_cvtpd_ps(b); // L2 R2 L3 R3
        _mm_storeu_ps(left + f, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + f, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    split(in + 2 * std::size_t{f}, left + f, right + f, frames - f);
}

QUENBY_AVX2_ONLY void splitToDoubleAvx2(const double* in, double* left, double* right,
                                        uint32_t frames) noexcept {
    const __m256d largest = _mm256_set1_pd(DBL_MAX);
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const __m256d a = keepAtMost(_mm256_loadu_pd(in + 2 * std::size_t{f}), largest);
        const __m256d b = keepAtMost(_mm256_loadu_pd(in + 2 * std::size_t{f} + 4), largest);
        const __m256d low = _mm256_permute2f128_pd(a, b, 0x20);  // L0 R0 L2 R2
        const __m256d high = _mm256_permute2f128_pd(a, b, 0x31); // L1 R1 L3 R3
        _mm256_storeu_pd(left + f, _mm256_unpacklo_pd(low, high));
        _mm256_storeu_pd(right + f, _mm256_unpackhi_pd(low, high));
    }
    split(in + 2 * std::size_t{f}, left + f, right + f, frames - f);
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

uint32_t interleaveStereo(const float* left, const float* right, double* out,
                          uint32_t frames) noexcept {
#if defined(QUENBY_CPU_DISPATCH)
    if (quenbyCpuHasAvx2())
        return interleaveFloatAvx2(left, right, out, frames);
#endif
    return interleave(left, right, out, frames);
}

uint32_t interleaveStereo(const double* left, const double* right, double* out,
                          uint32_t frames) noexcept {
#if defined(QUENBY_CPU_DISPATCH)
    if (quenbyCpuHasAvx2())
        return interleaveDoubleAvx2(left, right, out, frames);
#endif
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

void splitStereo(const double* in, double* left, double* right, uint32_t frames) noexcept {
#if defined(QUENBY_CPU_DISPATCH)
    if (quenbyCpuHasAvx2()) {
        splitToDoubleAvx2(in, left, right, frames);
        return;
    }
#endif
    split(in, left, right, frames);
}

} // namespace spl
