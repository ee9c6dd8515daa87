// Four doubles in vector registers: the lane types that vector kernels are written
// over, so that each kernel has one body for every instruction set.
//
// Sse2Quad keeps the four lanes in two SSE2 registers (sources compiled with SSE2,
// the baseline of x86-64); Avx2Quad keeps them in one AVX2 register (only in
// sources compiled with -mavx2, which are the AVX2 builds of the kernels). Both
// offer the same operations with the same meaning, lane 0 first:
//
//   load, store         four doubles at any address (no alignment needed)
//   lastTwo(p)          lanes 2, 3 = p[0], p[1] (lanes 0, 1 zero)
//   broadcast, zero     the same value in every lane
//   add, sub, mul       per lane a + b, a - b, a * b
//   bitAnd, bitOr       per lane, on the bits
//   magnitude           per lane the value with its sign bit cleared
//   lessThan, greaterThan, atMost
//                       per lane a < b, a > b, a <= b as a mask (all bits set or
//                       none); false when either is NaN
//   above               per lane !(a <= b): true when either is NaN
//   lesser(a, b)        per lane a < b ? a : b (so b when either is NaN)
//   greater(a, b)       per lane a > b ? a : b (so b when either is NaN)
//   signs               bit i set when lane i's sign bit is (a mask's lanes)
//   shifted1(before, x) the samples one before x's: before3 x0 x1 x2
//   shifted2(before, x) the samples two before x's: before2 before3 x0 x1
//   toPlanes(f01, f23, l, r)
//                       two stereo frames each (l0 r0 l1 r1, l2 r2 l3 r3) into
//                       one vector per channel (l0 l1 l2 l3, r0 r1 r2 r3)
//   toFrames(l, r, f01, f23)
//                       the reverse
//   framesFromFloats(l, r, f01, f23)
//                       four frames of two float channels, as doubles in frames
//   framesToFloats(f01, f23, l, r)
//                       four frames of doubles, as floats into two channels
//
// Every operation is exact or rounds as the scalar expression beside it does
// (conversions round as static_cast does, under the same floating-point mode), so
// a kernel body gives the bits of the plain loop it mirrors over either lane type.
// No operation fuses a multiply and an add. Comparisons signal on NaN as the
// scalar relational operators do; no kernel depends on the flags.
//
// Everything here has internal linkage (an unnamed namespace): a source compiled
// with -mavx2 must not offer the linker an AVX2 build of a function that code for
// older processors would then call.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

#if defined(__SSE2__)
struct Sse2Quad {
    struct V {
        __m128d lo; // lanes 0, 1
        __m128d hi; // lanes 2, 3
    };

    static V load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void store(double* p, V v) {
        _mm_storeu_pd(p, v.lo);
        _mm_storeu_pd(p + 2, v.hi);
    }
    static V lastTwo(const double* p) { return {_mm_setzero_pd(), _mm_loadu_pd(p)}; }
    static V broadcast(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
    static V zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }

    static V add(V a, V b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static V sub(V a, V b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    static V mul(V a, V b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    static V bitAnd(V a, V b) { return {_mm_and_pd(a.lo, b.lo), _mm_and_pd(a.hi, b.hi)}; }
    static V bitOr(V a, V b) { return {_mm_or_pd(a.lo, b.lo), _mm_or_pd(a.hi, b.hi)}; }
    static V magnitude(V a) {
        const __m128d sign = _mm_set1_pd(-0.0);
        return {_mm_andnot_pd(sign, a.lo), _mm_andnot_pd(sign, a.hi)};
    }

    static V lessThan(V a, V b) { return {_mm_cmplt_pd(a.lo, b.lo), _mm_cmplt_pd(a.hi, b.hi)}; }
    static V greaterThan(V a, V b) { return {_mm_cmpgt_pd(a.lo, b.lo), _mm_cmpgt_pd(a.hi, b.hi)}; }
    static V atMost(V a, V b) { return {_mm_cmple_pd(a.lo, b.lo), _mm_cmple_pd(a.hi, b.hi)}; }
    static V above(V a, V b) { return {_mm_cmpnle_pd(a.lo, b.lo), _mm_cmpnle_pd(a.hi, b.hi)}; }
    static V lesser(V a, V b) { return {_mm_min_pd(a.lo, b.lo), _mm_min_pd(a.hi, b.hi)}; }
    static V greater(V a, V b) { return {_mm_max_pd(a.lo, b.lo), _mm_max_pd(a.hi, b.hi)}; }
    static int signs(V a) { return _mm_movemask_pd(a.lo) | _mm_movemask_pd(a.hi) << 2; }

    static V shifted1(V before, V x) {
        return {_mm_shuffle_pd(before.hi, x.lo, 1), _mm_shuffle_pd(x.lo, x.hi, 1)};
    }
    static V shifted2(V before, V x) { return {before.hi, x.lo}; }

    static void toPlanes(V f01, V f23, V& l, V& r) {
        l = {_mm_unpacklo_pd(f01.lo, f01.hi), _mm_unpacklo_pd(f23.lo, f23.hi)};
        r = {_mm_unpackhi_pd(f01.lo, f01.hi), _mm_unpackhi_pd(f23.lo, f23.hi)};
    }
    static void toFrames(V l, V r, V& f01, V& f23) {
        f01 = {_mm_unpacklo_pd(l.lo, r.lo), _mm_unpackhi_pd(l.lo, r.lo)};
        f23 = {_mm_unpacklo_pd(l.hi, r.hi), _mm_unpackhi_pd(l.hi, r.hi)};
    }
    static void framesFromFloats(const float* l, const float* r, V& f01, V& f23) {
        const __m128 lv = _mm_loadu_ps(l);
        const __m128 rv = _mm_loadu_ps(r);
        const __m128 first = _mm_unpacklo_ps(lv, rv);  // l0 r0 l1 r1
        const __m128 second = _mm_unpackhi_ps(lv, rv); // l2 r2 l3 r3
        f01 = {_mm_cvtps_pd(first), _mm_cvtps_pd(_mm_movehl_ps(first, first))};
        f23 = {_mm_cvtps_pd(second), _mm_cvtps_pd(_mm_movehl_ps(second, second))};
    }
    static void framesToFloats(V f01, V f23, float* l, float* r) {
        const __m128 first = _mm_movelh_ps(_mm_cvtpd_ps(f01.lo), _mm_cvtpd_ps(f01.hi));
        const __m128 second = _mm_movelh_ps(_mm_cvtpd_ps(f23.lo), _mm_cvtpd_ps(f23.hi));
        _mm_storeu_ps(l, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(r, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
};
#endif

#if defined(__AVX2__)
struct Avx2Quad {
    using V = __m256d;

    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V lastTwo(const double* p) {
        return _mm256_insertf128_pd(_mm256_setzero_pd(), _mm_loadu_pd(p), 1);
    }
    static V broadcast(double x) { return _mm256_set1_pd(x); }
    static V zero() { return _mm256_setzero_pd(); }

    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_pd(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_pd(a, b); }
    static V magnitude(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }

    // The predicates SSE2's compares have: ordered and signalling, except above.
    static V lessThan(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
    static V greaterThan(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    static V atMost(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
    static V above(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NLE_US); }
    static V lesser(V a, V b) { return _mm256_min_pd(a, b); }
    static V greater(V a, V b) { return _mm256_max_pd(a, b); }
    static int signs(V a) { return _mm256_movemask_pd(a); }

    static V shifted1(V before, V x) { return _mm256_shuffle_pd(shifted2(before, x), x, 0x5); }
    static V shifted2(V before, V x) { return _mm256_permute2f128_pd(before, x, 0x21); }

    static void toPlanes(V f01, V f23, V& l, V& r) {
        const V low = _mm256_permute2f128_pd(f01, f23, 0x20);  // l0 r0 l2 r2
        const V high = _mm256_permute2f128_pd(f01, f23, 0x31); // l1 r1 l3 r3
        l = _mm256_unpacklo_pd(low, high);
        r = _mm256_unpackhi_pd(low, high);
    }
    static void toFrames(V l, V r, V& f01, V& f23) {
        const V even = _mm256_unpacklo_pd(l, r); // l0 r0 l2 r2
        const V odd = _mm256_unpackhi_pd(l, r);  // l1 r1 l3 r3
        f01 = _mm256_permute2f128_pd(even, odd, 0x20);
        f23 = _mm256_permute2f128_pd(even, odd, 0x31);
    }
    static void framesFromFloats(const float* l, const float* r, V& f01, V& f23) {
        const __m128 lv = _mm_loadu_ps(l);
        const __m128 rv = _mm_loadu_ps(r);
        f01 = _mm256_cvtps_pd(_mm_unpacklo_ps(lv, rv)); // l0 r0 l1 r1
        f23 = _mm256_cvtps_pd(_mm_unpackhi_ps(lv, rv)); // l2 r2 l3 r3
    }
    static void framesToFloats(V f01, V f23, float* l, float* r) {
        const __m128 first = _mm256_cvtpd_ps(f01);  // l0 r0 l1 r1
        const __m128 second = _mm256_cvtpd_ps(f23); // l2 r2 l3 r3
        _mm_storeu_ps(l, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(r, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
};
#endif

} // namespace
} // namespace platform
