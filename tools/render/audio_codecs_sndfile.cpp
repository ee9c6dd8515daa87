/*
 * Reads and writes the non-WAVE file types through libsndfile. SndfileReader maps the file's major
 * type and subtype to an AudioFormat and yields interleaved doubles. It reads integer PCM as
 * integers, so values come back on the same full scale the writer uses. SndfileWriter chooses a
 * FLAC or RF64 subtype from the format and converts doubles back to integer codes. close() flushes
 * and reports any error held by libsndfile.
 */
#include "tools/render/audio_codecs.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace render::codecs {

namespace {

// libsndfile's messages begin with a capital; the first letter is lowered so they read well after
// "cannot read PATH: " or "cannot write PATH: ".
std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// 0 for every subtype that is not integer PCM, which the reader then treats as floating point.
uint32_t integerBits(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

class SndfileReader : public AudioReader {
public:
    SndfileReader(SNDFILE* file, const SF_INFO& info)
        : file_(file) {
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        format_.container = major == SF_FORMAT_FLAC   ? Container::Flac
                            : major == SF_FORMAT_AIFF ? Container::Aiff
                            : major == SF_FORMAT_OGG  ? Container::Ogg
                            : major == SF_FORMAT_RF64 ? Container::Rf64
                            : major == SF_FORMAT_WAV  ? Container::Wave
                                                      : Container::Other;
        format_.sampleRate = static_cast<uint32_t>(info.samplerate);
        format_.channels = static_cast<uint32_t>(info.channels);
        bits_ = integerBits(subtype);
        format_.isFloat = bits_ == 0;
        // Integer PCM gives whole bytes, and only float and double get a size; other non-integer
        // subtypes such as Vorbis get 0.
        format_.bytesPerSample = bits_ != 0                    ? bits_ / 8
                                 : subtype == SF_FORMAT_FLOAT  ? 4
                                 : subtype == SF_FORMAT_DOUBLE ? 8
                                                               : 0;
        // A negative frame count becomes 0.
        frames_ = static_cast<uint64_t>(std::max<sf_count_t>(0, info.frames));
    }
    ~SndfileReader() override { sf_close(file_); }
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    void read(double* interleaved, uint32_t frames) override {
        const std::size_t values = std::size_t{frames} * format_.channels;
        sf_count_t got = 0;
        if (bits_ != 0) {
            codes_.resize(values);
            // libsndfile answers integer reads left-justified in 32 bits, so shifting right by 32
            // - bits gives back the file's code.
            got = sf_readf_int(file_, codes_.data(), frames);
            // Full scale is 2^(bits-1) - 1, so a 16-bit code of 32767 reads as exactly 1.0.
            const double scale = static_cast<double>((int64_t{1} << (bits_ - 1)) - 1);
            for (std::size_t i = 0; i < std::size_t(got) * format_.channels; ++i)
                interleaved[i] = static_cast<double>(codes_[i] >> (32 - bits_)) / scale;
        } else {
            got = sf_readf_double(file_, interleaved, frames);
        }
        // Errors throw; a short read is not an error.
        if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
            throw std::runtime_error(lowerFirst(sf_strerror(file_)));
        // Frames past what was read, at the end of the file, are filled with silence, so the
        // caller always gets `frames` full frames.
        std::fill(interleaved + std::size_t(std::max<sf_count_t>(got, 0)) * format_.channels,
                  interleaved + values, 0.0);
    }

private:
    SNDFILE* file_;
    uint32_t bits_ = 0;
    std::vector<int> codes_;
};

class SndfileWriter : public AudioWriter {
public:
    SndfileWriter(const std::string& path, const std::string& shownPath, const AudioFormat& format)
        : shownPath_(shownPath) {
        format_ = format;
        SF_INFO info{};
        info.samplerate = static_cast<int>(format.sampleRate);
        info.channels = static_cast<int>(format.channels);
        const bool flac = format.container == Container::Flac;
        // bits_ 0 selects the double path in write().
        bits_ = format.isFloat ? 0 : format.bytesPerSample * 8;
        // FLAC takes signed 8-bit and RF64 unsigned 8-bit. Sample sizes other than 1, 2 or 3 bytes
        // become 32-bit PCM.
        int subtype = format.isFloat
                          ? (format.bytesPerSample == 8 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT)
                      : bits_ == 8  ? (flac ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8)
                      : bits_ == 16 ? SF_FORMAT_PCM_16
                      : bits_ == 24 ? SF_FORMAT_PCM_24
                                    : SF_FORMAT_PCM_32;
        info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64) | subtype;
        file_ = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file_ == nullptr)
            throw std::runtime_error("cannot write " + shownPath_ + ": " +
                                     lowerFirst(sf_strerror(nullptr)));
    }
    ~SndfileWriter() override {
        if (file_ != nullptr)
            sf_close(file_);
    }
    SndfileWriter(const SndfileWriter&) = delete;
    SndfileWriter& operator=(const SndfileWriter&) = delete;

    void write(const double* interleaved, uint32_t frames) override {
        const std::size_t values = std::size_t{frames} * format_.channels;
        sf_count_t wrote = 0;
        if (bits_ != 0) {
            codes_.resize(values);
            const double scale = static_cast<double>((int64_t{1} << (bits_ - 1)) - 1);
            for (std::size_t i = 0; i < values; ++i)
                codes_[i] = static_cast<int>(
                    static_cast<uint32_t>(static_cast<int32_t>(std::lround(interleaved[i] * scale)))
                    << (32 - bits_));
            wrote = sf_writef_int(file_, codes_.data(), frames);
        } else {
            wrote = sf_writef_double(file_, interleaved, frames);
        }
        // Any short write throws with libsndfile's reason.
        if (wrote != static_cast<sf_count_t>(frames))
            fail();
    }

    void close() override {
        sf_write_sync(file_);
        // The error state and its message are read before sf_close, after which the handle is
        // gone. file_ is cleared so the destructor does not close it again.
        const bool failed = sf_error(file_) != SF_ERR_NO_ERROR;
        const std::string reason = lowerFirst(sf_strerror(file_));
        const int closed = sf_close(file_);
        file_ = nullptr;
        if (failed || closed != 0)
            throw std::runtime_error("cannot write " + shownPath_ + ": " + reason);
    }

private:
    [[noreturn]] void fail() {
        throw std::runtime_error("cannot write " + shownPath_ + ": " +
                                 lowerFirst(sf_strerror(file_)));
    }

    std::string shownPath_;
    SNDFILE* file_ = nullptr;
    uint32_t bits_ = 0;
    std::vector<int> codes_;
};

} // namespace

const char* readableTypes() {
    return "WAVE (also RF64), FLAC, AIFF and Ogg/Vorbis";
}

const char* writableTypes() {
    return "WAVE, or FLAC for a .flac output";
}

std::unique_ptr<AudioReader> openReader(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error(
            "not an audio file the renderer reads (WAVE, RF64, FLAC, AIFF, Ogg/Vorbis)");
    // Rejects a file with no channels or no sample rate, closing it first since no reader takes
    // ownership of it.
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        throw std::runtime_error("the file declares no channels or no sample rate");
    }
    return std::make_unique<SndfileReader>(file, info);
}

const char* flacRefusal() {
    // Null, because this build can write FLAC.
    return nullptr;
}

std::unique_ptr<AudioWriter> openWriter(const std::string& path, const std::string& shownPath,
                                        const AudioFormat& format, uint64_t) {
    // The expected byte count is not passed on; libsndfile does not need it.
    return std::make_unique<SndfileWriter>(path, shownPath, format);
}

} // namespace render::codecs
