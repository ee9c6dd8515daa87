// The plain and SSE2 builds of the host conversion kernels, and the choice among
// all builds; the AVX2 build is in hostframes_kernels_avx2.cpp.
#include "framework/hostframes_kernels.h"

#include "framework/hostframes_kernelbody.h"

namespace spl {

#if defined(QUENBY_AVX2_KERNELS)
extern const HostKernelSet kAvx2HostKernels; // hostframes_kernels_avx2.cpp
#endif

namespace {

constexpr HostKernelSet kPlainHostKernels{platform::InstructionSet::plain, &interleavePlain<float>,
                                          &interleavePlain<double>, &splitPlain<float>,
                                          &splitPlain<double>};
#if defined(__SSE2__)
constexpr HostKernelSet kSse2HostKernels =
    vectorHostKernels<platform::Sse2Quad>(platform::InstructionSet::sse2);
#endif

} // namespace

const HostKernelSet& hostKernelsFor(platform::InstructionSet set) noexcept {
#if defined(QUENBY_AVX2_KERNELS)
    if (set >= platform::InstructionSet::avx2)
        return kAvx2HostKernels;
#endif
#if defined(__SSE2__)
    if (set >= platform::InstructionSet::sse2)
        return kSse2HostKernels;
#endif
    (void)set;
    return kPlainHostKernels;
}

const HostKernelSet& hostKernels() noexcept {
    return hostKernelsFor(platform::kernelInstructionSet());
}

} // namespace spl
