// Power-of-two Fourier kernels working in place on arrays of doubles.
//
// FourierKernel holds the tables of one length N (a power of two, at least 2) and
// computes, without any scale factor:
//   realForward    R[k] = sum_j a[j] cos(2 pi j k / N),  0 <= k <= N/2
//                  I[k] = sum_j a[j] sin(2 pi j k / N),  0 <  k <  N/2
//                  packed as a[0] = R[0], a[1] = R[N/2], a[2k] = R[k], a[2k+1] = I[k];
//   realInverse    from that packing: a[k] = (R[0] + R[N/2] cos(pi k)) / 2
//                  + sum_{j=1}^{N/2-1} (R[j] cos(2 pi j k / N) + I[j] sin(2 pi j k / N)),
//                  which is N/2 times the input of the forward transform;
//   cosineAnalysis  C[k] = sum_j a[j] cos(pi (j + 1/2) k / N);
//   cosineSynthesis C[k] = sum_j a[j] cos(pi j (k + 1/2) / N).
//
// The real DFT runs a complex FFT of N/2 points over the even/odd sample pairs
// (radix-4 passes after a bit-reversal permutation, plus one radix-2 pass when
// log2(N/2) is odd) and separates the two interleaved real spectra afterwards. The
// cosine transforms reorder the samples so that a real DFT of the same length and
// one rotation per coefficient pair give the result.
//
// prepare() allocates every table; the transforms allocate nothing, so a prepared
// kernel may run on an audio thread. Twiddles are evaluated directly with cos/sin
// (no recurrences), which keeps the error near one rounding per pass.
#pragma once

#include <cstdint>
#include <vector>

namespace spl {

class FourierKernel {
public:
    FourierKernel() = default;
    FourierKernel(const FourierKernel&) = delete;
    FourierKernel& operator=(const FourierKernel&) = delete;

    // Builds the tables for `length` (a power of two >= 2; the caller checks).
    // Allocates; call away from the audio thread.
    void prepare(uint32_t length);
    uint32_t getLength() const { return length_; }

    // Each transform works on getLength() values.
    void realForward(double* values) const;
    void realInverse(double* values) const;
    void cosineAnalysis(double* values);
    void cosineSynthesis(double* values);

private:
    template <int Sign>
    void complexTransform(double* values) const;

    uint32_t length_ = 0;
    // Pairs (i, j), i < j, of complex indices swapped by the bit-reversal permutation.
    std::vector<uint32_t> swaps_;
    // Per radix-4 pass with quarter length q >= 2, for k = 0 .. q-1: the twiddles
    // w^k, w^2k, w^3k of that pass as (cos, sin) pairs, w = e^(2 pi i / 4q).
    std::vector<double> passTwiddles_;
    // (cos, sin)(2 pi k / N) for k = 0 .. N/4: separating the two real spectra.
    std::vector<double> realTwiddles_;
    // (cos, sin)(pi k / 2N) for k = 0 .. N/2: the cosine transforms' rotations.
    std::vector<double> cosineTwiddles_;
    // N values: the reordered samples of the cosine transforms.
    std::vector<double> scratch_;
};

} // namespace spl
