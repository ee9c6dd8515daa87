// A 32-bit host built with another compiler may call a plug-in with its stack
// aligned to 4 bytes only, where GCC's code expects 16. Each built DLL is driven
// through its entry point, dispatcher and both processing calls from a thread
// whose stack is deliberately 4, 8 or 12 bytes off a 16-byte boundary at every
// call, and must give exactly what the same calls give from an aligned stack.
#include "tools/hostkit/hostkit.h"

#include "../builds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if !defined(__i386__)
#error "the stack alignment test is for 32-bit x86"
#endif

namespace {

// Calls `function` with `count` 32-bit argument words, C convention, with the
// stack pointer `offset` bytes past a 16-byte boundary at the call instruction
// (GCC's code expects 0 there). Answers what the function leaves in eax.
extern "C" uint32_t callOffAlignment(const void* function, const uint32_t* words, uint32_t count,
                                     uint32_t offset) __asm__("quenby_call_off_alignment");
// Answers the stack pointer at the call instruction that reached it.
extern "C" uint32_t stackAtCall() __asm__("quenby_stack_at_call");

asm(R"(
    .text
    .globl quenby_call_off_alignment
quenby_call_off_alignment:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    subl $16, %esp
    andl $-16, %esp
    addl 20(%ebp), %esp
    movl %esp, %edi
    cld
    rep movsl
    call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret

    .globl quenby_stack_at_call
quenby_stack_at_call:
    leal 4(%esp), %eax
    ret
)");

uint32_t word(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
uint32_t word(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
uint32_t word(int32_t value) {
    return static_cast<uint32_t>(value);
}

// One host session: set up, six blocks in each precision, close. `call` makes
// every call into the plug-in; answers the output samples.
template <typename Call>
std::vector<double> session(const hostkit::PluginLibrary& library, Call call) {
    constexpr int32_t kFrames = 700; // not a divisor of either block length
    const void* entry = reinterpret_cast<const void*>(library.entryPoint("VSTPluginMain"));
    auto* effect = reinterpret_cast<AEffect*>(
        call(entry, {word(reinterpret_cast<const void*>(hostkit::Host::callback()))}));
    if (effect == nullptr)
        return {};
    const auto dispatch = [&](int32_t opcode, int32_t value, float opt) {
        call(reinterpret_cast<const void*>(effect->dispatcher),
             {word(effect), word(opcode), 0, word(value), 0, word(opt)});
    };
    dispatch(effOpen, 0, 0.0f);
    dispatch(effSetSampleRate, 0, 44100.0f);
    dispatch(effSetBlockSize, kFrames, 0.0f);
    const float settings[] = {0.3f, 0.6f, 1.0f}; // +6 dB, -8 dB, hard limit
    for (int32_t index = 0; index < 3; ++index)
        call(reinterpret_cast<const void*>(effect->setParameter),
             {word(effect), word(index), word(settings[index])});
    dispatch(effMainsChanged, 1, 0.0f);

    std::vector<double> output;
    std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
    std::vector<double> leftD(kFrames), rightD(kFrames), outLeftD(kFrames), outRightD(kFrames);
    for (int block = 0; block < 12; ++block) {
        for (int32_t f = 0; f < kFrames; ++f) {
            const double t = block * kFrames + f;
            leftD[f] = 1.7 * std::sin(0.01 * t) * std::sin(0.0003 * t);
            rightD[f] = -leftD[f];
            left[f] = static_cast<float>(leftD[f]);
            right[f] = static_cast<float>(rightD[f]);
        }
        if (block % 2 == 0) {
            float* inputs[] = {left.data(), right.data()};
            float* outputs[] = {outLeft.data(), outRight.data()};
            call(reinterpret_cast<const void*>(effect->processReplacing),
                 {word(effect), word(inputs), word(outputs), word(kFrames)});
            output.insert(output.end(), outLeft.begin(), outLeft.end());
        } else {
            double* inputs[] = {leftD.data(), rightD.data()};
            double* outputs[] = {outLeftD.data(), outRightD.data()};
            call(reinterpret_cast<const void*>(effect->processDoubleReplacing),
                 {word(effect), word(inputs), word(outputs), word(kFrames)});
            output.insert(output.end(), outRightD.begin(), outRightD.end());
        }
    }
    dispatch(effClose, 0, 0.0f);
    return output;
}

class StackAlignment : public testing::TestWithParam<Build> {};

TEST(StackAlignmentThunk, CallsWithTheStackOffAsAsked) {
    for (uint32_t offset : {0u, 4u, 8u, 12u})
        EXPECT_EQ(
            callOffAlignment(reinterpret_cast<const void*>(&stackAtCall), nullptr, 0, offset) % 16,
            offset);
}

TEST_P(StackAlignment, HostCallsFromAMisalignedStackWorkAsFromAnAlignedOne) {
    const hostkit::PluginLibrary library(GetParam().path);
    hostkit::Host host;
    const auto aligned = [](const void* function, std::initializer_list<uint32_t> words) {
        return callOffAlignment(function, words.begin(), static_cast<uint32_t>(words.size()), 0);
    };
    const std::vector<double> expected = session(library, aligned);
    ASSERT_FALSE(expected.empty());

    for (uint32_t offset : {4u, 8u, 12u}) {
        SCOPED_TRACE(offset);
        std::vector<double> output;
        std::thread hostThread([&] {
            output = session(
                library, [offset](const void* function, std::initializer_list<uint32_t> words) {
                    return callOffAlignment(function, words.begin(),
                                            static_cast<uint32_t>(words.size()), offset);
                });
        });
        hostThread.join();
        EXPECT_EQ(output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, StackAlignment, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                             return buildName(info.param);
                         });

} // namespace
