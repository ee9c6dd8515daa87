// The AVX2 build of the host conversion kernels. This source alone is compiled
// with -mavx2 (and without FMA); hostKernels() chooses it only where the
// processor has AVX2.
#include "framework/hostframes_kernels.h"

#include "framework/hostframes_kernelbody.h"

#if !defined(__AVX2__)
#error "hostframes_kernels_avx2.cpp must be compiled with -mavx2"
#endif

namespace spl {

extern const HostKernelSet kAvx2HostKernels;
const HostKernelSet kAvx2HostKernels =
    vectorHostKernels<platform::Avx2Quad>(platform::InstructionSet::avx2);

} // namespace spl
