// RIFF WAVE files: the sample format record, a writer that is a StreamSink and a
// reader that is a StreamSource.
//
// The writer emits the canonical 44-byte layout (a 16-byte "fmt " chunk, then
// "data"): the RIFF size lies at byte 4, the data size at byte 40, the samples
// start at byte 44, interleaved frame by frame, each little-endian. Both sizes are
// zero until the writer is closed (close() or destruction) and are filled in then.
//
// The reader takes files that nobody here wrote. Its constructor validates the
// whole header against the real length of the file before any sample is read:
// it walks the chunks (any order, any unknown chunk, odd sizes with their pad
// byte), accepts format tags 1 (integer PCM: 8, 16, 24 or 32 bits), 3 (IEEE
// float: 32 or 64 bits) and the extensible tag whose sub-format is one of those,
// and rejects everything else with spl's runtime error, unit "riff". Nothing is
// read beyond the file or the data chunk. The data chunk's size decides how many
// frames there are, bounded only by the file: a data chunk that claims more bytes
// than the file holds (a truncated file) is read as far as the file reaches, in
// whole frames, and a RIFF size that ends before the chunks it holds (some
// writers leave it so) cuts nothing.
//
// Sample rates: writer and reader take the same ones, every rate from 1 Hz up to
// the one whose byte rate (rate x bytes per frame) still fits the header's 32-bit
// field, so every file written can be read back.
//
// A reader or writer is used by one thread at a time. Both own their file when
// made from a path; made from a stream, they use it and leave it open.
#pragma once

#include "spl/clip.h"
#include "spl/ioutil.h"
#include "spl/stream.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace spl {

// The sample format of a WAVE file. The bytes of one frame are
// _numBytesPerSample * _numChannels.
class RiffWaveInfo {
public:
    static constexpr uint32_t kIntegerPCM = 1;
    static constexpr uint32_t kFloatingPoint = 3;

    RiffWaveInfo() = default;
    RiffWaveInfo(uint32_t formatId, uint32_t numSamplePerSec, uint32_t numChannels,
                 uint32_t numBytesPerSample)
        : _formatId(formatId)
        , _numSamplePerSec(numSamplePerSec)
        , _numChannels(numChannels)
        , _numBytesPerSample(numBytesPerSample) {}
    RiffWaveInfo(const RiffWaveInfo&) = default;
    RiffWaveInfo& operator=(const RiffWaveInfo&) = default;
    virtual ~RiffWaveInfo() = default;

    uint32_t getBytesPerFrame() const { return _numBytesPerSample * _numChannels; }

    // Debugging form: RiffWaveInfo[_formatId=1, _numChannels= 2, ...].
    std::string toString() const;
    // For users: "Linear PCM Integer, 44100Hz, 16bits, 2ch".
    std::string getDescription() const;

    uint32_t _formatId = kIntegerPCM;
    uint32_t _numSamplePerSec = 44100;
    uint32_t _numChannels = 2;
    uint32_t _numBytesPerSample = 2;
};

// Encodes every clip written to it into the data chunk of a WAVE file.
//
// write() checks the channel count and the format before writing anything and
// codes the clip in slices through a byte buffer kept by the object. The data
// size is a u32: a write that would take it past what the header can state fails
// with "size" and writes nothing. A write that fails part-way keeps in the file,
// and counts, what was written before the failure: the slices the stream took
// when the stream fails, every whole frame read before the failure when the
// source fails (its error then reaches the caller unchanged).
class RiffWriter : public StreamSink {
public:
    static constexpr uint32_t kHeaderBytes = 44;

    RiffWriter(const std::string& path, const RiffWaveInfo& info);
    // The stream must be seekable; its current position becomes byte 0 of the file.
    RiffWriter(std::ostream& stream, const RiffWaveInfo& info);
    RiffWriter(const RiffWriter&) = delete;
    RiffWriter& operator=(const RiffWriter&) = delete;
    // Fills the sizes and closes the file if close() was not called; failures
    // there cannot be reported (call close() to learn of them).
    ~RiffWriter() override;

    void write(const Clip& source) override;
    // Fills both sizes, flushes and closes the file. Throws when that fails; the
    // writer is closed either way. Further writes fail.
    void close();

    const RiffWaveInfo& getInfo() const { return info_; }
    // Samples written so far, over all channels.
    uint32_t getSampleCount() const { return numSamples_; }

private:
    void writeHeader();
    // Codes `numValues` samples and writes them; counts them when the stream took
    // them, and answers whether it did.
    bool appendSamples(const double* values, std::size_t numValues);
    void finish();

    std::unique_ptr<std::ostream> ownedStream_;
    std::ostream* stream_;
    std::streampos start_;
    RiffWaveInfo info_;
    uint32_t numSamples_ = 0;
    IntegerPCM integerPCM_;
    FloatPCM floatPCM_;
    std::vector<double> samples_;
    std::vector<unsigned char> bytes_;
};

// Decodes frames of a WAVE file into clips, from the first frame on.
//
// read(destination, n) gives the destination n frames: the next frames of the
// data chunk, then silence once the data ends; after the end it sets the
// destination's samples to 0.0 over its current length.
class RiffReader : public StreamSource {
public:
    explicit RiffReader(const std::string& path);
    // The stream must be seekable; its current position is byte 0 of the file.
    explicit RiffReader(std::istream& stream);
    RiffReader(const RiffReader&) = delete;
    RiffReader& operator=(const RiffReader&) = delete;

    void read(Clip& destination, uint32_t length) override;

    const RiffWaveInfo& getInfo() const { return info_; }
    // Frames in the data chunk (as far as the file holds them).
    uint32_t getLength() const { return numFrames_; }
    // Frames delivered so far.
    uint32_t getPosition() const { return position_; }

private:
    void parseHeader();
    void decode(const unsigned char* bytes, std::size_t count, double* out) const;

    std::unique_ptr<std::istream> ownedStream_;
    std::istream* stream_;
    std::streampos start_;
    uint32_t position_ = 0;
    uint32_t numFrames_ = 0;
    uint64_t dataOffset_ = 0;
    RiffWaveInfo info_;
    IntegerPCM integerPCM_;
    FloatPCM floatPCM_;
    std::vector<double> samples_;
    std::vector<unsigned char> bytes_;
};

} // namespace spl
