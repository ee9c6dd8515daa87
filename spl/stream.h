// Frame FIFOs and streams of clips.
//
// A Buffer is a first-in, first-out store of interleaved frames: clips of any
// length are written at its back, fixed numbers of frames are copied out from its
// front and then dropped. A StreamSink accepts clips, a StreamSource delivers them.
// Failed checks throw spl's runtime error with the unit "stream".
#pragma once

#include "spl/clip.h"

#include <cstdint>

namespace spl {

class Buffer {
public:
    virtual ~Buffer() = default;

    // Copies the first min(length, getLength()) frames into the destination, which
    // takes the shape setInterleaved gives it; the buffer is unchanged.
    virtual void read(Clip& destination, uint32_t length) = 0;
    // Drops the first min(length, getLength()) frames.
    virtual void skip(uint32_t length) = 0;
    // Appends every frame of the source at the back.
    virtual void write(const Clip& source) = 0;
    virtual uint32_t getLength() const = 0;
    virtual void clear() = 0;
    virtual uint32_t getChannels() const = 0;
    virtual void setChannels(uint32_t channels) = 0;

protected:
    Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
};

class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual void write(const Clip& source) = 0;

protected:
    StreamSink() = default;
    StreamSink(const StreamSink&) = default;
    StreamSink& operator=(const StreamSink&) = default;
};

class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual void read(Clip& destination, uint32_t length) = 0;

protected:
    StreamSource() = default;
    StreamSource(const StreamSource&) = default;
    StreamSource& operator=(const StreamSource&) = default;
};

} // namespace spl
