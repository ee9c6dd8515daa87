// The failure texts and check numbers of the clip unit (clip.cpp, composite.cpp).
// Private to the library: callers see only the messages these build.
#pragma once

#include "spl/error.h"

namespace spl::clipcheck {

inline constexpr const char* kUnit = "clip";
inline constexpr const char* kUnsupported = "unsupported";

enum Check : int {
    kAddLength = 14,
    kAddChannels = 15,
    kAddGetValueChannel = 31,
    kAddGetValuePosition = 32,
    kAdapterAssign = 141,
    kAdapterGetChannels = 145,
    kAdapterGetLength = 149,
    kAdapterGetValue = 154,
    kAdapterSetValue = 159,
    kAdapterSetLength = 163,
    kConcatChannels = 174,
    kCrossfadeFromEmpty = 206,
    kCrossfadeToEmpty = 207,
    kCrossfadeLength = 208,
    kCrossfadeChannels = 209,
    kConstructNoChannel = 242,
    kConstructTooManyChannels = 243,
    kConstructTooLong = 245,
    kGetValueChannel = 261,
    kGetValuePosition = 262,
    kSetValueChannel = 271,
    kSetValuePosition = 272,
    kSetChannelArrayChannel = 309,
    kSetChannelArraySize = 310,
    kSetChannelVectorChannel = 319,
    kSetChannelVectorSize = 320,
    kGetChannelVectorChannel = 348,
    kSetLengthTooLong = 359,
    kMidSideChannel = 529,
    kStereoChannel = 568,
    kRangeBegin = 581,
    kRangeLength = 584,
    kRangeGetValue = 596,
    kReversePosition = 622,
    kUpsampleFactor = 640,
};

// A plain condition check that failed.
[[noreturn]] inline void fail(Check check) {
    raiseError(kAssertionError, kUnit, check);
}

// A named condition that failed: the message starts with `what`.
[[noreturn]] inline void fail(const char* what, Check check) {
    raiseError(what, kUnit, check);
}

} // namespace spl::clipcheck
