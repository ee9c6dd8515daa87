/*
 * Reads and writes WAVE audio through the sample library and turns the library's terse errors into
 * sentences for users. openAudioReader checks the path, looks for the four-byte "RIFF" mark and
 * then builds a WaveReader, or else hands the file to codecs::openReader. A second pass over the
 * header (peekWave) fills in numbers for the messages. openAudioWriter sizes the output and sends
 * FLAC and over-limit outputs to codecs::openWriter; all other outputs go to WaveWriter.
 * outputFormatFor and Quantiser decide what the written samples will be.
 */
#include "tools/render/audio_file.h"

#include "spl/ioutil.h"
#include "spl/riff.h"
#include "tools/render/audio_codecs.h"
#include "tools/render/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace render {

namespace {

// Only an ASCII capital in first place is lowered, so a message such as "No such file" reads on
// after a colon.
std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Lowercased (ASCII only) text after the last dot of the base name: "Take.WAV" gives "wav", and a
// name with no dot gives "".
std::string extensionOf(const std::string& path) {
    const std::string name = files::baseName(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return "";
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// ---- What the header of a WAVE file says, for messages --------------------------------

// The format tag and the data chunk's declared size, found by a walk over the
// chunks that trusts nothing; unset where the file does not say.
struct WavePeek {
    std::optional<uint32_t> formatTag;
    // Taken from offset 24 of the format body, and set only when that body holds at least 26
    // bytes.
    std::optional<uint32_t> subFormat;
    std::optional<uint32_t> bitsPerSample;
    std::optional<uint32_t> sampleRate;
    // The size field of the first data chunk as written, which a cut file can state larger than
    // what follows.
    std::optional<uint64_t> declaredDataBytes;
};

// Needs only the "RIFF" mark and not the WAVE form type; any other file gives an all-unset peek.
// The walk stops when a header read fails, or once both chunks are seen.
WavePeek peekWave(const std::string& path) {
    WavePeek peek;
    std::ifstream file = files::openForReading(path);
    unsigned char head[12];
    if (!file.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0)
        return peek;
    // The cap bounds the walk to 1000 chunk headers, however many chunks the file has.
    for (int chunks = 0; chunks < 1000; ++chunks) {
        unsigned char chunk[8];
        if (!file.read(reinterpret_cast<char*>(chunk), 8))
            break;
        const uint32_t bytes = spl::readLittleEndian32(chunk + 4);
        const std::streampos body = file.tellg();
        // Only the first data chunk's size is kept, and its body is never read.
        if (std::memcmp(chunk, "data", 4) == 0 && !peek.declaredDataBytes) {
            peek.declaredDataBytes = bytes;
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && !peek.formatTag) {
            unsigned char format[26] = {};
            // At most 26 bytes are read, enough for the tag (offset 0), the rate (4), the bits
            // (14) and the sub-format (24).
            file.read(reinterpret_cast<char*>(format), std::min<uint32_t>(bytes, sizeof format));
            if (file.gcount() >= 16) {
                peek.formatTag = spl::readLittleEndian16(format);
                peek.sampleRate = spl::readLittleEndian32(format + 4);
                peek.bitsPerSample = spl::readLittleEndian16(format + 14);
            }
            if (file.gcount() >= 26)
                peek.subFormat = spl::readLittleEndian16(format + 24);
            // A body shorter than the request ends the read with eof/fail set; clearing them lets
            // the seek and the next chunk read go on.
            file.clear();
        }
        if (peek.formatTag && peek.declaredDataBytes)
            break;
        // Seeks from the body's start, because reading the format body moved the position, and
        // adds RIFF's pad byte for odd sizes: 17 bytes skips 18.
        file.seekg(body + static_cast<std::streamoff>(bytes + (bytes & 1u)));
    }
    return peek;
}

std::string formatName(uint32_t tag) {
    struct Named {
        uint32_t tag;
        const char* name;
    };
    static const Named kNames[] = {
        {0x0002, "Microsoft ADPCM"},
        {0x0006, "A-law"},
        {0x0007, "mu-law"},
        {0x0011, "IMA ADPCM"},
        {0x0031, "GSM 6.10"},
        {0x0050, "MPEG audio"},
        {0x0055, "MPEG Layer 3"},
        {0x00FF, "AAC"},
        {0x2000, "AC-3"},
        {0xF1AC, "FLAC"},
        {0xFFFE, "extensible"},
        {0x0000, "unknown"},
    };
    // Linear lookup; a tag missing from the table reads "unknown", the same as tag 0.
    for (const Named& named : kNames)
        if (named.tag == tag)
            return named.name;
    return "unknown";
}

// The library's runtime error "what (at unit, N) " as "what at unit N".
struct LibraryError {
    std::string what;
    std::string unit;
    int check = 0;
};

// Splits at the last " (at ": "Bad chunk (at riff, 114)" gives what "Bad chunk", unit "riff",
// check 114. Without that marker the whole message is `what`; without a comma before the ')' the
// unit stays empty and check stays 0.
LibraryError parseLibraryError(const std::string& message) {
    LibraryError error;
    const auto at = message.rfind(" (at ");
    if (at == std::string::npos) {
        error.what = message;
        return error;
    }
    error.what = message.substr(0, at);
    const auto comma = message.find(", ", at);
    const auto close = message.find(')', at);
    if (comma != std::string::npos && close != std::string::npos && comma < close) {
        error.unit = message.substr(at + 5, comma - at - 5);
        error.check = std::atoi(message.substr(comma + 2, close - comma - 2).c_str());
    }
    return error;
}

// Gives " (Bad chunk at riff 114)", or " (what)" when there is no unit.
std::string checkText(const LibraryError& error) {
    if (error.unit.empty())
        return " (" + error.what + ")";
    return " (" + error.what + " at " + error.unit + " " + std::to_string(error.check) + ")";
}

// The reader's refusal in words, with the library's check text after it.
std::string readerReason(const std::string& message, const std::string& path) {
    const LibraryError error = parseLibraryError(message);
    const WavePeek peek = peekWave(path);
    std::string reason;
    // Only checks from the "riff" unit are put into words; every other unit goes to the default
    // branch.
    switch (error.unit == "riff" ? error.check : 0) {
    case 110:
        reason = "not a WAVE file";
        break;
    case 111:
        reason = "not a WAVE file (a RIFF file of another kind)";
        // The only case that returns without the library's check text.
        return reason;
    case 112:
        reason = "the file ends inside its header";
        break;
    case 113:
        reason = "the RIFF chunk's size is too small for a WAVE file";
        break;
    case 114:
        reason = "a chunk runs past the end of the file";
        break;
    case 115:
    case 116:
        reason = "the format chunk is too short";
        break;
    case 120:
        reason = "the file has no format chunk";
        break;
    case 121:
        reason = "the file has no data chunk";
        break;
    case 130: {
        // Tag 0 stands in when the peek found no format chunk; for extensible files the sub-format
        // is named instead of the tag.
        uint32_t tag = peek.formatTag.value_or(0);
        if (tag == 0xFFFE && peek.subFormat)
            reason = "format extensible with sub-format " + formatName(*peek.subFormat) + " (" +
                     std::to_string(*peek.subFormat) + ") is not supported";
        else
            reason =
                "format " + formatName(tag) + " (tag " + std::to_string(tag) + ") is not supported";
        break;
    }
    case 131:
        reason = std::to_string(peek.bitsPerSample.value_or(0)) +
                 "-bit samples are not supported in this format";
        break;
    case 132:
        reason = "the file declares no channels";
        break;
    case 133:
        reason = "its block size does not match its channels and sample size";
        break;
    case 134:
        reason = "sample rate " + std::to_string(peek.sampleRate.value_or(0)) +
                 " Hz is outside what the renderer takes";
        break;
    case 140:
        reason = "the samples cannot be read";
        break;
    default:
        // The library's own text becomes the reason, and checkText repeats it with the unit and
        // check number.
        return lowerFirst(error.what) + checkText(error);
    }
    return reason + checkText(error);
}

// ---- WAVE through the sample library ----------------------------------------------------

AudioFormat formatOfWave(const spl::RiffWaveInfo& info, Container container) {
    // Any format id other than kFloatingPoint is taken as integer samples.
    AudioFormat format;
    format.container = container;
    format.sampleRate = info._numSamplePerSec;
    format.channels = info._numChannels;
    format.isFloat = info._formatId == spl::RiffWaveInfo::kFloatingPoint;
    format.bytesPerSample = info._numBytesPerSample;
    return format;
}

class WaveReader : public AudioReader {
public:
    // The initialiser order follows the declaration order below: file_ must be open before reader_
    // reads the header from it, and clip_ takes reader_'s channel count. A library throw here
    // reaches openAudioReader.
    explicit WaveReader(const std::string& path)
        : file_(files::openForReading(path))
        , reader_(file_)
        , clip_(0, reader_.getInfo()._numChannels) {
        format_ = formatOfWave(reader_.getInfo(), Container::Wave);
        frames_ = reader_.getLength();
        const WavePeek peek = peekWave(path);
        const uint64_t bytesPerFrame = reader_.getInfo().getBytesPerFrame();
        // Declared frames are kept only when they exceed what the reader holds: 400000 declared
        // bytes at 4 bytes a frame gives 100000, and with 60000 held, declared_ becomes 100000.
        // The zero test guards the division.
        if (peek.declaredDataBytes && bytesPerFrame > 0 &&
            *peek.declaredDataBytes / bytesPerFrame > frames_)
            declared_ = *peek.declaredDataBytes / bytesPerFrame;
    }

    void read(double* interleaved, uint32_t frames) override {
        // The clip is refilled on each call, and frames * channels values are copied out of it.
        reader_.read(clip_, frames);
        std::copy_n(clip_.readFrames(0, 0, frames), std::size_t{frames} * format_.channels,
                    interleaved);
    }

private:
    std::ifstream file_;
    spl::RiffReader reader_;
    spl::DefaultClip clip_;
};

class WaveWriter : public AudioWriter {
public:
    // stream_ writes through file_ as its stream buffer, so file_ must be built first. writer_ is
    // made in the body so that a library throw becomes a message through fail().
    WaveWriter(const std::string& path, const std::string& shownPath, const AudioFormat& format)
        : shownPath_(shownPath)
        , file_(path)
        , stream_(&file_)
        , clip_(0, format.channels) {
        format_ = format;
        try {
            writer_ = std::make_unique<spl::RiffWriter>(
                stream_,
                spl::RiffWaveInfo(format.isFloat ? spl::RiffWaveInfo::kFloatingPoint
                                                 : spl::RiffWaveInfo::kIntegerPCM,
                                  format.sampleRate, format.channels, format.bytesPerSample));
        } catch (const std::runtime_error& error) {
            fail(error);
        }
    }

    void write(const double* interleaved, uint32_t frames) override {
        // The clip is resized to each call's frame count, so the whole clip is one block to write.
        clip_.setLength(frames);
        std::copy_n(interleaved, std::size_t{frames} * format_.channels,
                    clip_.writeFrames(0, 0, frames));
        try {
            writer_->write(clip_);
        } catch (const std::runtime_error& error) {
            fail(error);
        }
    }

    void close() override {
        try {
            writer_->close();
        } catch (const std::runtime_error& error) {
            fail(error);
        }
        // A library close that succeeds can still be followed by a failing file close (for example
        // a flush), and that is reported too.
        if (!file_.close())
            fail(std::runtime_error("close failed"));
    }

private:
    // A failure text from file_ (the file system's reason) takes precedence over the library's
    // words; the library's check text is appended either way.
    [[noreturn]] void fail(const std::runtime_error& error) {
        const LibraryError library = parseLibraryError(error.what());
        const std::string& reason = file_.failure();
        throw std::runtime_error("cannot write " + shownPath_ + ": " +
                                 (!reason.empty() ? reason : lowerFirst(library.what)) +
                                 checkText(library));
    }

    std::string shownPath_;
    files::FileWriter file_;
    std::ostream stream_;
    std::unique_ptr<spl::RiffWriter> writer_;
    spl::DefaultClip clip_;
};

} // namespace

// RF64, FLAC and AIFF put a prefix before the library's description of the same sample layout. Ogg
// gives only the rate and channels, since its bytesPerSample of 0 has no layout. Wave and Other
// get no prefix.
std::string AudioFormat::description() const {
    std::string text;
    switch (container) {
    case Container::Rf64:
        text = "RF64, ";
        break;
    case Container::Flac:
        text = "FLAC, ";
        break;
    case Container::Aiff:
        text = "AIFF, ";
        break;
    case Container::Ogg:
        return "Ogg Vorbis, " + std::to_string(sampleRate) + "Hz, " + std::to_string(channels) +
               "ch";
    default:
        break;
    }
    return text + spl::RiffWaveInfo(isFloat ? spl::RiffWaveInfo::kFloatingPoint
                                            : spl::RiffWaveInfo::kIntegerPCM,
                                    sampleRate, channels, bytesPerSample)
                      .getDescription();
}

std::optional<SampleFormat> AudioFormat::sampleFormat() const {
    if (bytesPerSample == 0)
        return std::nullopt;
    return SampleFormat{isFloat ? spl::RiffWaveInfo::kFloatingPoint
                                : spl::RiffWaveInfo::kIntegerPCM,
                        bytesPerSample};
}

// fail always throws; its return type only lets it sit in return statements. The path checks run
// in order: missing, folder, not a regular file.
std::unique_ptr<AudioReader> openAudioReader(const std::string& path) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<AudioReader> {
        throw std::runtime_error("cannot read " + path + ": " + reason);
    };
    const files::PathCheck check = files::checkPath(path);
    if (!check.exists)
        return fail(check.failure.empty() ? "no such file" : check.failure);
    if (check.folder)
        return fail("is a directory");
    if (!check.regular)
        return fail("not a regular file");
    // errno is cleared so that a value left from an earlier call is not reported as this open's
    // reason.
    errno = 0;
    std::ifstream file = files::openForReading(path);
    if (!file.is_open())
        return fail(errno != 0 ? lowerFirst(std::strerror(errno)) : "it cannot be opened");
    char magic[4] = {};
    file.read(magic, sizeof magic);
    // A file shorter than four bytes is never taken as RIFF. The stream is closed because
    // WaveReader opens the file again.
    const bool riff = file.gcount() == 4 && std::memcmp(magic, "RIFF", 4) == 0;
    file.close();

    if (riff) {
        try {
            return std::make_unique<WaveReader>(path);
        } catch (const std::runtime_error& error) {
            // readerReason reads the header again to put numbers into the message.
            return fail(readerReason(error.what(), path));
        }
    }
    try {
        return codecs::openReader(path);
    } catch (const std::runtime_error& error) {
        const std::string extension = extensionOf(path);
        // A .wav or .wave name without the RIFF mark is called "not a WAVE file" in place of the
        // codec's reason.
        if (extension == "wav" || extension == "wave")
            return fail("not a WAVE file");
        return fail(error.what());
    }
}

std::unique_ptr<AudioWriter> openAudioWriter(const std::string& path, const std::string& shownPath,
                                             AudioFormat format, uint64_t frames,
                                             uint64_t waveLimitBytes) {
    // Data bytes plus the header: 1e9 stereo 16-bit frames need 4e9 bytes plus the header, which
    // is under 0xFFFFFFFF, so the output is WAVE; 1.1e9 frames need 4.4e9 and go to RF64.
    const uint64_t bytes =
        frames * format.channels * format.bytesPerSample + spl::RiffWriter::kHeaderBytes;
    // FLAC goes to the codecs at any size.
    if (format.container == Container::Flac)
        return codecs::openWriter(path, shownPath, format, bytes);
    if (bytes > waveLimitBytes) {
        format.container = Container::Rf64;
        return codecs::openWriter(path, shownPath, format, bytes);
    }
    // Any other container, such as Aiff or Ogg copied from the input, is written as WAVE.
    format.container = Container::Wave;
    return std::make_unique<WaveWriter>(path, shownPath, format);
}

AudioFormat outputFormatFor(const AudioFormat& input, const std::string& outputPath,
                            const std::optional<SampleFormat>& requested, uint32_t channels) {
    // Rate and sample layout start from the input; only the channels and container are set
    // outright, and the container comes from the output's extension alone.
    AudioFormat output = input;
    output.channels = channels;
    output.container = extensionOf(outputPath) == "flac" ? Container::Flac : Container::Wave;
    const bool flac = output.container == Container::Flac;
    // A build whose codecs refuse FLAC stops here with a UsageError, before any sample check.
    if (flac && codecs::flacRefusal() != nullptr)
        throw UsageError(std::string(codecs::flacRefusal()) + ": " + outputPath);
    if (requested) {
        output.isFloat = requested->formatId == spl::RiffWaveInfo::kFloatingPoint;
        output.bytesPerSample = requested->bytesPerSample;
        // A requested --format replaces the input's layout, and FLAC turns away float or 32-bit.
        if (flac && (output.isFloat || output.bytesPerSample > 3))
            throw UsageError("FLAC holds 8, 16 or 24-bit integer samples: --format int8, int16 "
                             "or int24 for " +
                             outputPath);
    } else if (input.bytesPerSample == 0) {
        // A coded input (0 bytes) becomes float32 for WAVE and int24 for FLAC.
        output.isFloat = !flac;
        output.bytesPerSample = flac ? 3 : 4;
    } else if (flac && (input.isFloat || input.bytesPerSample > 3)) {
        // FLAC from float or 32-bit input drops to int24; every other input keeps its layout
        // (int16 stays int16).
        output.isFloat = false;
        output.bytesPerSample = 3;
    }
    return output;
}

Quantiser::Quantiser(const AudioFormat& format)
    : isFloat(format.isFloat)
    , single(format.isFloat && format.bytesPerSample == 4) {
    if (!isFloat) {
        // For 16-bit: half = 32768, scale = 32767, lowest = -32768, highest = 32767, so -1.0 maps
        // to code -32767. Float formats keep the defaults and use only `single`.
        const int64_t half = int64_t{1} << (8 * format.bytesPerSample - 1);
        scale = static_cast<double>(half - 1);
        lowest = -static_cast<double>(half);
        highest = scale;
    }
}

} // namespace render
