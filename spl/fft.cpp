#include "spl/fft.h"

#include "spl/util.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spl {

namespace {

constexpr double kSqrt2 = 1.41421356237309504880;

// Complex arithmetic of the butterflies. A twiddle is stored as (cos, sin); the
// transform's Sign (+1 or -1) picks e^(+i angle) or e^(-i angle) when it is applied,
// so both directions share one table.
#if defined(__SSE2__)

// (re, im) in one 128-bit register.
struct Complex {
    __m128d v;
};

inline Complex load(const double* p) {
    return {_mm_loadu_pd(p)};
}
inline void store(double* p, Complex c) {
    _mm_storeu_pd(p, c.v);
}
inline Complex operator+(Complex a, Complex b) {
    return {_mm_add_pd(a.v, b.v)};
}
inline Complex operator-(Complex a, Complex b) {
    return {_mm_sub_pd(a.v, b.v)};
}

// Sign +1 flips the sign of the low lane (re), Sign -1 that of the high lane (im).
template <int Sign>
inline __m128d signMask() {
    return Sign > 0 ? _mm_set_pd(0.0, -0.0) : _mm_set_pd(-0.0, 0.0);
}

// a * (cos + i Sign sin), with `twiddle` pointing at (cos, sin).
template <int Sign>
inline Complex rotate(Complex a, const double* twiddle) {
    const __m128d cs = _mm_loadu_pd(twiddle);
    const __m128d cc = _mm_unpacklo_pd(cs, cs);
    const __m128d ss = _mm_unpackhi_pd(cs, cs);
    const __m128d swapped = _mm_shuffle_pd(a.v, a.v, 1);
    return {_mm_add_pd(_mm_mul_pd(a.v, cc), _mm_xor_pd(_mm_mul_pd(swapped, ss), signMask<Sign>()))};
}

// a * (i Sign).
template <int Sign>
inline Complex timesI(Complex a) {
    return {_mm_xor_pd(_mm_shuffle_pd(a.v, a.v, 1), signMask<Sign>())};
}

#else

struct Complex {
    double re;
    double im;
};

inline Complex load(const double* p) {
    return {p[0], p[1]};
}
inline void store(double* p, Complex c) {
    p[0] = c.re;
    p[1] = c.im;
}
inline Complex operator+(Complex a, Complex b) {
    return {a.re + b.re, a.im + b.im};
}
inline Complex operator-(Complex a, Complex b) {
    return {a.re - b.re, a.im - b.im};
}

template <int Sign>
inline Complex rotate(Complex a, const double* twiddle) {
    const double c = twiddle[0];
    const double s = Sign * twiddle[1];
    return {a.re * c - a.im * s, a.im * c + a.re * s};
}

template <int Sign>
inline Complex timesI(Complex a) {
    return Sign > 0 ? Complex{-a.im, a.re} : Complex{a.im, -a.re};
}

#endif

unsigned log2Of(uint32_t powerOfTwo) {
    unsigned bits = 0;
    while ((uint32_t{1} << bits) < powerOfTwo)
        ++bits;
    return bits;
}

uint32_t reverseBits(uint32_t value, unsigned bits) {
    uint32_t reversed = 0;
    for (unsigned b = 0; b < bits; ++b) {
        reversed = (reversed << 1) | (value & 1u);
        value >>= 1;
    }
    return reversed;
}

void pushCosSin(std::vector<double>& table, double angle) {
    table.push_back(std::cos(angle));
    table.push_back(std::sin(angle));
}

} // namespace

void FourierKernel::prepare(uint32_t length) {
    length_ = 0; // stays 0 if an allocation below fails
    const uint32_t half = length / 2;
    const unsigned bits = log2Of(half);

    swaps_.clear();
    for (uint32_t i = 0; i < half; ++i) {
        const uint32_t j = reverseBits(i, bits);
        if (i < j) {
            swaps_.push_back(i);
            swaps_.push_back(j);
        }
    }

    passTwiddles_.clear();
    for (uint32_t q = (bits % 2 == 1) ? 2 : 4; q < half; q *= 4)
        for (uint32_t k = 0; k < q; ++k)
            for (uint32_t r = 1; r <= 3; ++r)
                pushCosSin(passTwiddles_, 2.0 * kPi * double(r * k) / double(4 * q));

    realTwiddles_.clear();
    for (uint32_t k = 0; k <= length / 4; ++k)
        pushCosSin(realTwiddles_, 2.0 * kPi * double(k) / double(length));

    cosineTwiddles_.clear();
    for (uint32_t k = 0; k <= half; ++k)
        pushCosSin(cosineTwiddles_, kPi * double(k) / (2.0 * double(length)));

    scratch_.assign(length, 0.0);
    length_ = length;
}

// Unscaled complex DFT of N/2 points stored as (re, im) pairs:
// Z[k] = sum_m z[m] e^(Sign 2 pi i m k / (N/2)).
//
// Decimation in time: after the bit-reversal permutation, each pass merges four
// neighbouring sub-transforms of q points into one of 4q points. Within a block the
// quarters hold, in this order, the sub-transforms of the samples 4n, 4n+2, 4n+1 and
// 4n+3, hence the twiddle powers 0, 2, 1, 3 of the quarters.
template <int Sign>
void FourierKernel::complexTransform(double* z) const {
    const uint32_t half = length_ / 2;

    for (std::size_t s = 0; s < swaps_.size(); s += 2) {
        double* a = z + 2 * std::size_t{swaps_[s]};
        double* b = z + 2 * std::size_t{swaps_[s + 1]};
        const Complex t = load(a);
        store(a, load(b));
        store(b, t);
    }

    uint32_t q = 1;
    if (log2Of(half) % 2 == 1) {
        // One radix-2 pass brings the remaining passes to a power of four.
        for (uint32_t i = 0; i < half; i += 2) {
            double* p = z + 2 * std::size_t{i};
            const Complex a = load(p);
            const Complex b = load(p + 2);
            store(p, a + b);
            store(p + 2, a - b);
        }
        q = 2;
    } else if (half >= 4) {
        // The first radix-4 pass needs no twiddles.
        for (uint32_t i = 0; i < half; i += 4) {
            double* p = z + 2 * std::size_t{i};
            const Complex t0 = load(p);
            const Complex t2 = load(p + 2);
            const Complex t1 = load(p + 4);
            const Complex t3 = load(p + 6);
            const Complex a = t0 + t2;
            const Complex b = t0 - t2;
            const Complex c = t1 + t3;
            const Complex d = timesI<Sign>(t1 - t3);
            store(p, a + c);
            store(p + 2, b + d);
            store(p + 4, a - c);
            store(p + 6, b - d);
        }
        q = 4;
    }

    const double* twiddles = passTwiddles_.data();
    for (; q < half; q *= 4) {
        const std::size_t quarter = 2 * std::size_t{q}; // doubles per quarter
        for (uint32_t base = 0; base < half; base += 4 * q) {
            double* p0 = z + 2 * std::size_t{base};
            double* p1 = p0 + quarter;
            double* p2 = p1 + quarter;
            double* p3 = p2 + quarter;
            const double* w = twiddles;
            for (std::size_t k = 0; k < quarter; k += 2, w += 6) {
                const Complex t0 = load(p0 + k);
                const Complex t2 = rotate<Sign>(load(p1 + k), w + 2);
                const Complex t1 = rotate<Sign>(load(p2 + k), w);
                const Complex t3 = rotate<Sign>(load(p3 + k), w + 4);
                const Complex a = t0 + t2;
                const Complex b = t0 - t2;
                const Complex c = t1 + t3;
                const Complex d = timesI<Sign>(t1 - t3);
                store(p0 + k, a + c);
                store(p1 + k, b + d);
                store(p2 + k, a - c);
                store(p3 + k, b - d);
            }
        }
        twiddles += 6 * std::size_t{q};
    }
}

// The samples are read as N/2 complex values z[m] = a[2m] + i a[2m+1]. With E and O
// the spectra of the even and the odd samples, Z[k] = E[k] + i O[k], so
//   E[k] = (Z[k] + conj Z[N/2-k]) / 2,   O[k] = (Z[k] - conj Z[N/2-k]) / 2i,
// and the spectrum of all samples is X[k] = E[k] + W^k O[k] with W = e^(2 pi i / N);
// X[N/2-k] = conj(E[k] - W^k O[k]) comes from the same pair.
void FourierKernel::realForward(double* a) const {
    complexTransform<+1>(a);
    const double re0 = a[0];
    const double im0 = a[1];
    a[0] = re0 + im0;
    a[1] = re0 - im0;
    const uint32_t half = length_ / 2;
    for (uint32_t k = 1, j = half - 1; k <= j; ++k, --j) {
        const double c = realTwiddles_[2 * k];
        const double s = realTwiddles_[2 * k + 1];
        const double zkRe = a[2 * k], zkIm = a[2 * k + 1];
        const double zjRe = a[2 * j], zjIm = a[2 * j + 1];
        const double eRe = 0.5 * (zkRe + zjRe);
        const double eIm = 0.5 * (zkIm - zjIm);
        const double oRe = 0.5 * (zkIm + zjIm);
        const double oIm = -0.5 * (zkRe - zjRe);
        const double pRe = c * oRe - s * oIm;
        const double pIm = c * oIm + s * oRe;
        a[2 * k] = eRe + pRe;
        a[2 * k + 1] = eIm + pIm;
        a[2 * j] = eRe - pRe;
        a[2 * j + 1] = pIm - eIm;
    }
}

// Undoes the separation above: E[k] = (X[k] + conj X[N/2-k]) / 2,
// O[k] = (X[k] - conj X[N/2-k]) W^-k / 2, Z[k] = E[k] + i O[k], then an inverse
// complex transform without scale gives N/2 times the samples.
void FourierKernel::realInverse(double* a) const {
    const double r0 = a[0];
    const double rHalf = a[1];
    a[0] = 0.5 * (r0 + rHalf);
    a[1] = 0.5 * (r0 - rHalf);
    const uint32_t half = length_ / 2;
    for (uint32_t k = 1, j = half - 1; k <= j; ++k, --j) {
        const double c = realTwiddles_[2 * k];
        const double s = realTwiddles_[2 * k + 1];
        const double xkRe = a[2 * k], xkIm = a[2 * k + 1];
        const double xjRe = a[2 * j], xjIm = a[2 * j + 1];
        const double eRe = 0.5 * (xkRe + xjRe);
        const double eIm = 0.5 * (xkIm - xjIm);
        const double dRe = 0.5 * (xkRe - xjRe);
        const double dIm = 0.5 * (xkIm + xjIm);
        const double oRe = dRe * c + dIm * s;
        const double oIm = dIm * c - dRe * s;
        a[2 * k] = eRe - oIm;
        a[2 * k + 1] = eIm + oRe;
        a[2 * j] = eRe + oIm;
        a[2 * j + 1] = oRe - eIm;
    }
    complexTransform<-1>(a);
}

// Reorders v[j] = a[2j], v[N-1-j] = a[2j+1]; with V the DFT of v (negative
// exponent) and phi = pi k / 2N, C[k] = Re(e^(-i phi) V[k]) and
// C[N-k] = -Im(e^(-i phi) V[k]). The real DFT above yields V[k] = R[k] - i I[k].
void FourierKernel::cosineAnalysis(double* a) {
    const uint32_t n = length_;
    const uint32_t half = n / 2;
    double* v = scratch_.data();
    for (uint32_t j = 0; j < half; ++j) {
        v[j] = a[2 * j];
        v[n - 1 - j] = a[2 * j + 1];
    }
    realForward(v);
    a[0] = v[0];
    a[half] = cosineTwiddles_[2 * half] * v[1];
    for (uint32_t k = 1; k < half; ++k) {
        const double c = cosineTwiddles_[2 * k];
        const double s = cosineTwiddles_[2 * k + 1];
        const double re = v[2 * k];
        const double im = v[2 * k + 1];
        a[k] = c * re - s * im;
        a[n - k] = s * re + c * im;
    }
}

// The transpose of cosineAnalysis: V[k] = e^(i phi) (a'[k] - i a[N-k]) with
// a'[0] = 2 a[0] and a[N] = 0, an inverse real DFT of V, and the reordering undone.
void FourierKernel::cosineSynthesis(double* a) {
    const uint32_t n = length_;
    const uint32_t half = n / 2;
    double* v = scratch_.data();
    v[0] = 2.0 * a[0];
    v[1] = kSqrt2 * a[half];
    for (uint32_t k = 1; k < half; ++k) {
        const double c = cosineTwiddles_[2 * k];
        const double s = cosineTwiddles_[2 * k + 1];
        const double x = a[k];
        const double y = a[n - k];
        v[2 * k] = c * x + s * y;
        v[2 * k + 1] = c * y - s * x;
    }
    realInverse(v);
    for (uint32_t m = 0; m < half; ++m) {
        a[2 * m] = v[m];
        a[2 * m + 1] = v[n - 1 - m];
    }
}

} // namespace spl
