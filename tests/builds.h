// The two built plug-ins, for suites that run every case against both. Their
// paths come from the build (QUENBY_LIMITER_PATH, QUENBY_LIMITER_LL_PATH).
#pragma once

#include "host/aeffect.h"

#include <ostream>

struct Build {
    const char* label;
    const char* path;
    const char* effectName;
    const char* uniqueId;
    VstInt32 blockLengthFrames;
};

inline const Build kBuilds[] = {
    {"Standard", QUENBY_LIMITER_PATH, "Quenby Limiter", "Zr4k", 4096},
    {"LowLatency", QUENBY_LIMITER_LL_PATH, "Quenby Limiter LL", "Zr4m", 512},
};

inline void PrintTo(const Build& build, std::ostream* out) {
    *out << build.label;
}
