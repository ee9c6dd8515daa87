// The plain and SSE2 builds of the limiter's kernels, and the choice among all
// builds; the AVX2 build is in QuenbyLimiterKernels_avx2.cpp.
#include "limiter/QuenbyLimiterKernels.h"

#include "limiter/QuenbyLimiterKernelBody.h"

namespace QuenbyLimiterKernels {

#if defined(QUENBY_AVX2_KERNELS)
extern const KernelSet kAvx2Kernels; // QuenbyLimiterKernels_avx2.cpp
#endif

namespace {

constexpr KernelSet kPlainKernels{platform::InstructionSet::plain, &scanPlain, &writeScanPlain,
                                  &rampPlain, &readOutPlain};
#if defined(__SSE2__)
constexpr KernelSet kSse2Kernels =
    vectorKernels<platform::Sse2Quad>(platform::InstructionSet::sse2);
#endif

} // namespace

const KernelSet& forInstructionSet(platform::InstructionSet set) noexcept {
#if defined(QUENBY_AVX2_KERNELS)
    if (set >= platform::InstructionSet::avx2)
        return kAvx2Kernels;
#endif
#if defined(__SSE2__)
    if (set >= platform::InstructionSet::sse2)
        return kSse2Kernels;
#endif
    (void)set;
    return kPlainKernels;
}

const KernelSet& forProcessor() noexcept {
    return forInstructionSet(platform::kernelInstructionSet());
}

} // namespace QuenbyLimiterKernels
