/*
 * Reads and writes RIFF WAVE files of integer or floating-point PCM, converting between the file's
 * little-endian bytes and clips of doubles. The writer checks the format, writes a header whose
 * two size fields are zero, and appends coded samples slice by slice; finish() then seeks back and
 * fills both sizes in. The reader walks the chunks once in parseHeader to find the format and the
 * data, validates them, and read() decodes onward from a frame position that only grows. Both
 * directions use a DefaultClip's interleaved storage directly when they get one, and go value by
 * value otherwise.
 */
#include "spl/riff.h"

#include "spl/error.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace spl {

namespace {

constexpr const char* kUnit = "riff";

// Texts and check numbers of this unit; each stands here once.
constexpr const char* kNumberOfChannels = "number of channels";
constexpr const char* kUnknownValuetype = "unknown valuetype";
constexpr const char* kNotRiff = "not RIFF";
constexpr const char* kNotRiffWave = "not RIFF Wave";
constexpr const char* kSize = "size";
constexpr const char* kCannotOpen = "cannot open file";
constexpr const char* kCannotRead = "cannot read file";
constexpr const char* kCannotWrite = "cannot write file";
constexpr const char* kNoFormatChunk = "no fmt chunk";
constexpr const char* kNoDataChunk = "no data chunk";
constexpr const char* kUnsupportedFormat = "unsupported format tag";
constexpr const char* kUnsupportedSampleSize = "unsupported sample size";
constexpr const char* kNoChannels = "no channels";
constexpr const char* kBlockAlign = "block align";
constexpr const char* kSampleRate = "sample rate";
constexpr const char* kBadWriterFormat = "unwritable format";
constexpr const char* kClosed = "closed";

enum Check : int {
    kReadChannels = 56,
    kReadValuetype = 85,
    kOpenRead = 101,
    kHeaderRead = 102,
    kMagicRiff = 110,
    kMagicWave = 111,
    kShortHeader = 112,
    kRiffSize = 113,
    kChunkSize = 114,
    kFormatChunkSize = 115,
    kExtensibleSize = 116,
    kMissingFormat = 120,
    kMissingData = 121,
    kFormatTag = 130,
    kBitsPerSample = 131,
    kChannelCount = 132,
    kBlockAlignment = 133,
    kRate = 134,
    kDataRead = 140,
    kOpenWrite = 201,
    kWriterFormat = 202,
    kHeaderWrite = 203,
    kWriteChannels = 267,
    kWriteValuetype = 286,
    kWriteSize = 290,
    kDataWrite = 291,
    kWriteClosed = 292,
    kCloseWrite = 293,
};

// This tag hands the real format to the sub-format field of the longer chunk; parseHeader replaces
// the tag with that sub-format.
constexpr uint32_t kFormatExtensible = 0xFFFE;
// The plain fmt body is 16 bytes; the extensible one is 40 bytes, and parseHeader never reads more
// than that from any fmt chunk.
constexpr uint32_t kFormatChunkBytes = 16;
constexpr uint32_t kExtensibleChunkBytes = 40;
// Sub-format GUID of the extensible tag without its first two bytes, which hold
// the plain format tag (1 or 3).
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Bytes coded per slice, so the kept buffers stay small whatever the clip length.
constexpr std::size_t kSliceBytes = 1 << 16;

// Only these two format ids have a codec here. Any other id can be stated in a RiffWaveInfo, but
// it is refused by both write() and read().
bool isCodedFormat(uint32_t formatId) {
    return formatId == RiffWaveInfo::kIntegerPCM || formatId == RiffWaveInfo::kFloatingPoint;
}

// For example 2 channels of 2 bytes make 4 bytes per frame, giving 65536 / 4 = 16384 frames per
// slice. A frame wider than the slice would give 0, so the result is raised to 1.
uint32_t framesPerSlice(uint32_t bytesPerFrame) {
    return static_cast<uint32_t>(std::max<std::size_t>(1, kSliceBytes / bytesPerFrame));
}

// A sample rate the header can state: at least 1 Hz, and a byte rate (rate x bytes
// per frame) that fits its 32-bit field. Writer and reader take the same rates, so
// every file written can be read back.
bool isStatedRate(uint32_t sampleRate, uint64_t bytesPerFrame) {
    // The product is formed in 64 bits so it cannot wrap. With 64 bytes per frame, for example,
    // the highest accepted rate is 67108863 Hz.
    return sampleRate >= 1 && bytesPerFrame * sampleRate <= std::numeric_limits<uint32_t>::max();
}

// The header can state the format: channels and sample size fit their 16-bit
// fields and the sample rate its fields.
void checkFormat(const RiffWaveInfo& info) {
    // Widening to 64 bits keeps the product from wrapping. 65535 channels of 2 bytes give 131070,
    // which exceeds the 16-bit block-align field and fails.
    const uint64_t bytesPerFrame = uint64_t{info._numChannels} * info._numBytesPerSample;
    if (info._numChannels == 0 || info._numBytesPerSample == 0 || bytesPerFrame > 0xFFFF ||
        !isStatedRate(info._numSamplePerSec, bytesPerFrame) || info._formatId > 0xFFFF)
        raiseError(kBadWriterFormat, kUnit, kWriterFormat);
}

} // namespace

// ---- RiffWaveInfo -----------------------------------------------------------------

std::string RiffWaveInfo::toString() const {
    std::ostringstream text;
    text << "RiffWaveInfo"
         << "[_formatId=" << _formatId << ", _numChannels= " << _numChannels
         << ", _numSamplePerSec=" << _numSamplePerSec << ", "
         << "_numBytesPerSample=" << _numBytesPerSample << "]";
    return text.str();
}

std::string RiffWaveInfo::getDescription() const {
    std::ostringstream text;
    if (_formatId == kIntegerPCM)
        text << "Linear PCM Integer, ";
    else if (_formatId == kFloatingPoint)
        text << "Linear PCM Floating Point, ";
    else
        text << "Unknown Format, ";
    // The sample size is widened before the times-8, so a large byte count cannot wrap. A 3-byte
    // sample reads as "24bits", giving for example "Linear PCM Integer, 44100Hz, 24bits, 2ch".
    text << _numSamplePerSec << "Hz, " << uint64_t{_numBytesPerSample} * 8 << "bits, "
         << _numChannels << "ch";
    return text.str();
}

// ---- RiffWriter -------------------------------------------------------------------

RiffWriter::RiffWriter(const std::string& path, const RiffWaveInfo& info)
    : stream_(nullptr)
    , info_(info) {
    checkFormat(info_); // before the file is created or truncated
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!file->is_open())
        raiseError(kCannotOpen, kUnit, kOpenWrite);
    // The writer owns the file it opened; stream_ only points into it, and for a borrowed stream
    // there is no owner here.
    ownedStream_ = std::move(file);
    stream_ = ownedStream_.get();
    writeHeader();
}

// The caller keeps ownership of the stream. The header goes at the stream's current position, so
// the stream may already hold bytes before it; writeHeader checks the format.
RiffWriter::RiffWriter(std::ostream& stream, const RiffWaveInfo& info)
    : stream_(&stream)
    , info_(info) {
    writeHeader();
}

RiffWriter::~RiffWriter() {
    try {
        // finish() is a no-op once the writer is closed, so a writer that was closed explicitly
        // does nothing here.
        finish();
    } catch (...) {
        // A destructor cannot report; close() does.
    }
}

void RiffWriter::writeHeader() {
    std::ostream* stream = stream_;
    // While stream_ is null the writer counts as closed. If the header fails, write() therefore
    // raises "closed" and finish() does nothing.
    stream_ = nullptr; // closed until the header is out
    // This is the only format check on the borrowed-stream path.
    checkFormat(info_);
    const uint64_t bytesPerFrame = uint64_t{info_._numChannels} * info_._numBytesPerSample;
    const uint64_t bytesPerSecond = bytesPerFrame * info_._numSamplePerSec;
    unsigned char header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    // Both size fields start as zero and are patched by finish() once the data length is known.
    writeLittleEndian32(header + 4, 0);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    writeLittleEndian32(header + 16, kFormatChunkBytes);
    // checkFormat has bounded the id, the channel count, the byte rate and the block align, so
    // these narrowing casts keep their values.
    writeLittleEndian16(header + 20, static_cast<uint16_t>(info_._formatId));
    writeLittleEndian16(header + 22, static_cast<uint16_t>(info_._numChannels));
    writeLittleEndian32(header + 24, info_._numSamplePerSec);
    writeLittleEndian32(header + 28, static_cast<uint32_t>(bytesPerSecond));
    writeLittleEndian16(header + 32, static_cast<uint16_t>(bytesPerFrame));
    writeLittleEndian16(header + 34, static_cast<uint16_t>(info_._numBytesPerSample * 8));
    std::memcpy(header + 36, "data", 4);
    writeLittleEndian32(header + 40, 0);
    // start_ anchors every later seek back; -1 means the stream cannot report a position, which is
    // treated as a failed header.
    start_ = stream->tellp();
    stream->write(reinterpret_cast<const char*>(header), kHeaderBytes);
    if (!*stream || start_ == std::streampos(-1))
        raiseError(kCannotWrite, kUnit, kHeaderWrite);
    stream_ = stream;
}

// Every check comes before any byte is written, so a refused clip leaves the file as it was.
void RiffWriter::write(const Clip& source) {
    if (stream_ == nullptr)
        raiseError(kClosed, kUnit, kWriteClosed);
    const uint32_t channels = info_._numChannels;
    if (source.getChannels() != channels)
        raiseError(kNumberOfChannels, kUnit, kWriteChannels);
    if (!isCodedFormat(info_._formatId))
        raiseError(kUnknownValuetype, kUnit, kWriteValuetype);
    const uint32_t frames = source.getLength();
    // The RIFF size field, data bytes plus the header less 8, is the larger of the two patched
    // fields. Keeping it within 32 bits also keeps the data size and numSamples_ from wrapping.
    const uint64_t totalSamples = uint64_t{numSamples_} + uint64_t{frames} * channels;
    if (totalSamples * info_._numBytesPerSample + (kHeaderBytes - 8) >
        std::numeric_limits<uint32_t>::max())
        raiseError(kSize, kUnit, kWriteSize);

    // A DefaultClip already holds frames interleaved and contiguous, so each slice is encoded
    // straight from its storage without copying.
    const auto* storing = dynamic_cast<const DefaultClip*>(&source);
    const uint32_t slice = framesPerSlice(info_.getBytesPerFrame());
    for (uint32_t first = 0; first < frames; first += slice) {
        const uint32_t count = std::min(slice, frames - first);
        const std::size_t numValues = std::size_t{count} * channels;
        const double* values;
        if (storing != nullptr) {
            values = storing->readFrames(0, first, count);
        } else {
            // samples_ is kept between calls and never grows past one slice of values.
            samples_.resize(numValues);
            uint32_t p = 0;
            try {
                for (; p < count; ++p)
                    for (uint32_t c = 0; c < channels; ++c)
                        samples_[std::size_t{p} * channels + c] = source.getValue(c, first + p);
            } catch (...) {
                // The source failed part-way: the whole frames read before the failure
                // still go into the file (a failing stream then stays unreported), and
                // the source's error goes on to the caller.
                appendSamples(samples_.data(), std::size_t{p} * channels);
                throw;
            }
            values = samples_.data();
        }
        // A failed stream write is reported only after the slice was attempted; earlier slices
        // stay in the file and are counted.
        if (!appendSamples(values, numValues))
            raiseError(kCannotWrite, kUnit, kDataWrite);
    }
}

// Encodes into the reused bytes_ buffer and writes it in one call. numSamples_ grows only when the
// stream reports success, so finish() sizes the data by the writes that succeeded.
bool RiffWriter::appendSamples(const double* values, std::size_t numValues) {
    if (numValues == 0)
        return true;
    bytes_.resize(numValues * info_._numBytesPerSample);
    if (info_._formatId == RiffWaveInfo::kIntegerPCM)
        integerPCM_.encode(values, numValues, info_._numBytesPerSample, bytes_.data());
    else
        floatPCM_.encode(values, numValues, info_._numBytesPerSample, bytes_.data());
    stream_->write(reinterpret_cast<const char*>(bytes_.data()),
                   static_cast<std::streamsize>(bytes_.size()));
    if (!*stream_)
        return false;
    // The cast keeps the count because write() has already bounded the total.
    numSamples_ += static_cast<uint32_t>(numValues);
    return true;
}

void RiffWriter::finish() {
    // A second finish(), or one after a failed header, returns here; this is what makes close()
    // followed by the destructor harmless.
    if (stream_ == nullptr)
        return;
    std::ostream& out = *stream_;
    stream_ = nullptr;
    const uint32_t dataBytes = numSamples_ * info_._numBytesPerSample;
    unsigned char size[4];
    // The end position is kept so that, after both patches, a borrowed stream is left just past
    // the data.
    const std::streampos end = out.tellp();
    writeLittleEndian32(size, dataBytes);
    // Offset 40 holds the data size; offset 4 below holds the RIFF size, the data size plus the
    // header less 8.
    out.seekp(start_ + std::streamoff(40));
    out.write(reinterpret_cast<const char*>(size), 4);
    writeLittleEndian32(size, dataBytes + (kHeaderBytes - 8));
    out.seekp(start_ + std::streamoff(4));
    out.write(reinterpret_cast<const char*>(size), 4);
    out.seekp(end);
    out.flush();
    // The stream's failure flags are sticky, so this one test covers the seeks, both patches and
    // the flush.
    bool ok = static_cast<bool>(out);
    // Only a file the writer opened itself is closed; a borrowed stream is flushed and left open.
    if (auto* file = dynamic_cast<std::ofstream*>(ownedStream_.get())) {
        file->close();
        ok = ok && !file->fail();
    }
    // The owned file is released even when the writer then raises an error.
    ownedStream_.reset();
    if (!ok)
        raiseError(kCannotWrite, kUnit, kCloseWrite);
}

// Unlike the destructor, close() lets finish()'s error reach the caller.
void RiffWriter::close() {
    finish();
}

// ---- RiffReader -------------------------------------------------------------------

RiffReader::RiffReader(const std::string& path)
    : stream_(nullptr) {
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!file->is_open())
        raiseError(kCannotOpen, kUnit, kOpenRead);
    ownedStream_ = std::move(file);
    stream_ = ownedStream_.get();
    parseHeader();
}

// The header is parsed from the stream's current position, which becomes start_ for every later
// seek.
RiffReader::RiffReader(std::istream& stream)
    : stream_(&stream) {
    parseHeader();
}

void RiffReader::parseHeader() {
    std::istream& in = *stream_;
    start_ = in.tellg();
    // The length is measured by seeking to the end; fileBytes counts only the bytes from start_
    // onward.
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    if (!in || start_ == std::streampos(-1) || end == std::streampos(-1))
        raiseError(kCannotRead, kUnit, kHeaderRead);
    const auto fileBytes = static_cast<uint64_t>(end - start_);

    // Reads `count` bytes at `offset`, which the caller has checked lie in the file.
    auto readAt = [&](uint64_t offset, unsigned char* out, std::size_t count) {
        // The flags are cleared first, so an end-of-file met by an earlier read does not block the
        // next seek.
        in.clear();
        in.seekg(start_ + static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        if (static_cast<std::size_t>(in.gcount()) != count)
            raiseError(kCannotRead, kUnit, kHeaderRead);
    };

    unsigned char riff[12];
    // At most 12 bytes are read, so short files still get a specific error: fewer than 4 bytes or
    // a wrong magic give "not RIFF", and 4 to 11 bytes give "size".
    const auto headBytes = static_cast<std::size_t>(std::min<uint64_t>(fileBytes, 12));
    readAt(0, riff, headBytes);
    if (headBytes < 4 || std::memcmp(riff, "RIFF", 4) != 0)
        raiseError(kNotRiff, kUnit, kMagicRiff);
    if (headBytes < 12)
        raiseError(kSize, kUnit, kShortHeader);
    if (std::memcmp(riff + 8, "WAVE", 4) != 0)
        raiseError(kNotRiffWave, kUnit, kMagicWave);
    // A RIFF size below 4 cannot even hold the "WAVE" tag.
    if (readLittleEndian32(riff + 4) < 4)
        raiseError(kSize, kUnit, kRiffSize);
    // The chunks are looked for as far as the file reaches, not only as far as the
    // RIFF size says: some writers leave that size short, and the data chunk's own
    // size is the one to trust.
    const uint64_t limit = fileBytes;

    bool haveFormat = false;
    bool haveData = false;
    uint32_t formatTag = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockAlign = 0;
    uint32_t bitsPerSample = 0;
    uint64_t dataBytes = 0;
    uint64_t offset = 12;
    // The walk stops as soon as both chunks are found, or when fewer than 8 bytes remain for
    // another chunk header.
    while (!(haveFormat && haveData) && offset + 8 <= limit) {
        unsigned char chunk[8];
        readAt(offset, chunk, 8);
        const uint32_t chunkBytes = readLittleEndian32(chunk + 4);
        const uint64_t body = offset + 8;
        const bool inside = body + chunkBytes <= limit;
        // A data chunk may overrun the file and is cut to what is there: a claimed 1000 bytes with
        // 600 left gives 600. Any other chunk that overruns is an error. A second data or fmt
        // chunk is skipped.
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveData) {
                haveData = true;
                dataOffset_ = body;
                dataBytes = std::min<uint64_t>(chunkBytes, limit - body);
            }
        } else if (!inside) {
            raiseError(kSize, kUnit, kChunkSize);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (chunkBytes < kFormatChunkBytes)
                raiseError(kSize, kUnit, kFormatChunkSize);
            unsigned char format[kExtensibleChunkBytes];
            // A 16-byte chunk fills only the first 16 bytes of format; the fields past them are
            // read only for the extensible tag, which must be 40 bytes.
            readAt(body, format, std::min<uint32_t>(chunkBytes, kExtensibleChunkBytes));
            formatTag = readLittleEndian16(format);
            channels = readLittleEndian16(format + 2);
            sampleRate = readLittleEndian32(format + 4);
            blockAlign = readLittleEndian16(format + 12);
            bitsPerSample = readLittleEndian16(format + 14);
            if (formatTag == kFormatExtensible) {
                // The extension size at offset 16 must be at least 22, enough for the valid-bits,
                // channel-mask and sub-format fields.
                if (chunkBytes < kExtensibleChunkBytes || readLittleEndian16(format + 16) < 22)
                    raiseError(kSize, kUnit, kExtensibleSize);
                // The first two bytes of the sub-format GUID carry the plain tag; the remaining 14
                // must match the tail exactly.
                const uint32_t subFormat = readLittleEndian16(format + 24);
                if (std::memcmp(format + 26, kSubFormatTail, sizeof kSubFormatTail) != 0 ||
                    !isCodedFormat(subFormat))
                    raiseError(kUnsupportedFormat, kUnit, kFormatTag);
                formatTag = subFormat;
            }
            haveFormat = true;
        }
        // Chunks are padded to an even size.
        offset = body + chunkBytes + (chunkBytes & 1u);
    }
    if (!haveFormat)
        raiseError(kNoFormatChunk, kUnit, kMissingFormat);
    if (!haveData)
        raiseError(kNoDataChunk, kUnit, kMissingData);

    if (!isCodedFormat(formatTag))
        raiseError(kUnsupportedFormat, kUnit, kFormatTag);
    const bool integerBits =
        bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    const bool floatBits = bitsPerSample == 32 || bitsPerSample == 64;
    if (formatTag == RiffWaveInfo::kIntegerPCM ? !integerBits : !floatBits)
        raiseError(kUnsupportedSampleSize, kUnit, kBitsPerSample);
    if (channels == 0)
        raiseError(kNoChannels, kUnit, kChannelCount);
    // The block align must equal channels times bytes per sample; for example, stereo 24-bit must
    // state 2 x 3 = 6.
    if (blockAlign != channels * (bitsPerSample / 8))
        raiseError(kBlockAlign, kUnit, kBlockAlignment);
    // This is the writer's own rate rule, so every file the writer accepts can be read back.
    if (!isStatedRate(sampleRate, blockAlign))
        raiseError(kSampleRate, kUnit, kRate);

    info_ = RiffWaveInfo(formatTag, sampleRate, channels, bitsPerSample / 8);
    // A trailing partial frame is dropped: 601 data bytes at 4 bytes per frame give 150 frames.
    numFrames_ = static_cast<uint32_t>(dataBytes / blockAlign);
}

// count is in samples, not frames; the codec is chosen by the format id alone.
void RiffReader::decode(const unsigned char* bytes, std::size_t count, double* out) const {
    if (info_._formatId == RiffWaveInfo::kIntegerPCM)
        integerPCM_.decode(bytes, count, info_._numBytesPerSample, out);
    else
        floatPCM_.decode(bytes, count, info_._numBytesPerSample, out);
}

// Each call continues from position_, the number of frames already read.
void RiffReader::read(Clip& destination, uint32_t length) {
    const uint32_t channels = info_._numChannels;
    if (destination.getChannels() != channels)
        raiseError(kNumberOfChannels, kUnit, kReadChannels);
    if (!isCodedFormat(info_._formatId))
        raiseError(kUnknownValuetype, kUnit, kReadValuetype);
    auto* storing = dynamic_cast<DefaultClip*>(&destination);
    // At the end of the data the clip keeps its length but is filled with zeros, and position_
    // stays where it is.
    if (position_ == numFrames_) {
        if (storing != nullptr) {
            // In place: setLength would refuse a clip longer than the constructor
            // admits, which assign can make.
            const uint32_t frames = storing->getLength();
            std::fill_n(storing->writeFrames(0, 0, frames), std::size_t{frames} * channels, 0.0);
        } else {
            for (uint32_t p = 0; p < destination.getLength(); ++p)
                for (uint32_t c = 0; c < channels; ++c)
                    destination.setValue(c, p, 0.0);
        }
        return;
    }
    // Only min(length, remaining) frames are decoded below; the clip is still set to the full
    // length asked for.
    destination.setLength(length);
    const uint32_t frames = std::min(length, numFrames_ - position_);
    const uint32_t bytesPerFrame = info_.getBytesPerFrame();
    const uint32_t slice = framesPerSlice(bytesPerFrame);
    std::istream& in = *stream_;
    // Clearing the flags and seeking on every call make each read independent of where the stream
    // was left, including any reads by other code in between.
    in.clear();
    in.seekg(start_ +
             static_cast<std::streamoff>(dataOffset_ + uint64_t{position_} * bytesPerFrame));
    for (uint32_t first = 0; first < frames; first += slice) {
        const uint32_t count = std::min(slice, frames - first);
        const std::size_t numValues = std::size_t{count} * channels;
        bytes_.resize(std::size_t{count} * bytesPerFrame);
        in.read(reinterpret_cast<char*>(bytes_.data()),
                static_cast<std::streamsize>(bytes_.size()));
        // A short read raises before position_ advances, but the slices already decoded stay in
        // the clip.
        if (static_cast<std::size_t>(in.gcount()) != bytes_.size())
            raiseError(kCannotRead, kUnit, kDataRead);
        if (storing != nullptr) {
            // For a DefaultClip the samples are decoded straight into its interleaved storage,
            // with no staging copy.
            decode(bytes_.data(), numValues, storing->writeFrames(0, first, count));
        } else {
            samples_.resize(numValues);
            decode(bytes_.data(), numValues, samples_.data());
            for (uint32_t p = 0; p < count; ++p)
                for (uint32_t c = 0; c < channels; ++c)
                    destination.setValue(c, first + p, samples_[std::size_t{p} * channels + c]);
        }
    }
    // The position advances only after every slice has been decoded.
    position_ += frames;
}

} // namespace spl
