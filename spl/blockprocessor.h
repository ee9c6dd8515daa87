// BlockProcessor: the interface of everything that transforms a clip in place
// (the stream processors feed one, the filters and transforms are ones, and so is
// the limiter).
#pragma once

#include "spl/clip.h"

namespace spl {

// An object that transforms one clip in place.
class BlockProcessor {
public:
    virtual ~BlockProcessor() = default;
    virtual void process(Clip& block) = 0;

protected:
    BlockProcessor() = default;
    BlockProcessor(const BlockProcessor&) = default;
    BlockProcessor& operator=(const BlockProcessor&) = default;
};

} // namespace spl
