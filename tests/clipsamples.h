// Clips from sample lists and back, for tests that state clips by their values,
// and a clip without direct storage for the paths that serve any clip.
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

// A clip that reaches its samples only through another clip's six basic
// operations, so code under test takes its path for clips without direct storage
// (and the base bulk operations) while the results land in a DefaultClip.
class ForwardingClip : public spl::Clip {
public:
    explicit ForwardingClip(spl::DefaultClip& target)
        : target_(target) {}
    void assign(const spl::Clip& source) override { target_.assign(source); }
    uint32_t getChannels() const override { return target_.getChannels(); }
    uint32_t getLength() const override { return target_.getLength(); }
    double getValue(uint32_t c, uint32_t p) const override { return target_.getValue(c, p); }
    void setValue(uint32_t c, uint32_t p, const double& v) override { target_.setValue(c, p, v); }
    void setLength(uint32_t length) override { target_.setLength(length); }

private:
    spl::DefaultClip& target_;
};
