// The AVX2 build of the limiter's kernels. This source alone is compiled with
// -mavx2 (and without FMA); forProcessor() chooses it only where the processor
// has AVX2.
#include "limiter/QuenbyLimiterKernels.h"

#include "limiter/QuenbyLimiterKernelBody.h"

#if !defined(__AVX2__)
#error "QuenbyLimiterKernels_avx2.cpp must be compiled with -mavx2"
#endif

namespace QuenbyLimiterKernels {

extern const KernelSet kAvx2Kernels;
const KernelSet kAvx2Kernels = vectorKernels<platform::Avx2Quad>(platform::InstructionSet::avx2);

} // namespace QuenbyLimiterKernels
