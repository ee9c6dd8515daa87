// Clips from sample lists and back, for tests that state clips by their values.
#pragma once

#include "spl/clip.h"

#include <cstdint>

// A clip with the given channel count holding the interleaved values.
inline spl::DefaultClip clipOf(uint32_t channels, const spl::SampleVector& interleaved) {
    spl::DefaultClip clip(0, channels);
    clip.setInterleaved(interleaved);
    return clip;
}

// A clip's samples, interleaved.
inline spl::SampleVector samplesOf(const spl::Clip& clip) {
    spl::SampleVector out;
    clip.getInterleaved(out);
    return out;
}
