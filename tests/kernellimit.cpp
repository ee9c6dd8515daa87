// Runs a test program's cases on the kernels of one instruction set: for the extra
// runs of a suite (quenby_add_test's KERNEL_RUNS), ctest sets QUENBY_TEST_KERNELS
// to plain, sse2 or avx2, and every processing call then uses no build above it.
// Unset, the processor's best build runs, as in the plug-ins. A set the processor
// lacks skips the run.
#include "platform/cpudispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class KernelLimit : public ::testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("QUENBY_TEST_KERNELS");
        if (name == nullptr)
            return;
        using platform::InstructionSet;
        for (InstructionSet set :
             {InstructionSet::plain, InstructionSet::sse2, InstructionSet::avx2}) {
            if (std::string(name) != platform::instructionSetName(set))
                continue;
            if (set > platform::processorInstructionSet())
                GTEST_SKIP() << "the processor has no " << name;
            platform::limitInstructionSet(set);
            return;
        }
        FAIL() << "QUENBY_TEST_KERNELS names no instruction set: " << name;
    }
};

[[maybe_unused]] const ::testing::Environment* const kKernelLimit =
    ::testing::AddGlobalTestEnvironment(new KernelLimit);

} // namespace
