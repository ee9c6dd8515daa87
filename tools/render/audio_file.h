// Audio files of the renderer: WAVE through the sample library's own reader and
// writer, everything else through libsndfile (FLAC, AIFF, Ogg/Vorbis and RF64
// in; FLAC out, and RF64 for WAVE outputs too large for a WAVE header).
//
// Samples are doubles, interleaved frame by frame. Integer samples of every
// container are scaled alike: code / (2^(bits-1) - 1), the sample library's
// convention, so an integer file read and written back unchanged keeps every
// code. Failures throw std::runtime_error with a user-facing message that names
// the file, says the reason in words and, where it helps, gives the library's
// own check text in parentheses.
#pragma once

#include "tools/render/options.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace render {

enum class Container { Wave, Rf64, Flac, Aiff, Ogg, Other };

struct AudioFormat {
    Container container = Container::Wave;
    uint32_t sampleRate = 44100;
    uint32_t channels = 2;
    // Integer or float samples of this many bytes; bytesPerSample 0: a coded
    // (lossy) stream whose samples are floats.
    bool isFloat = false;
    uint32_t bytesPerSample = 2;

    // For users: "Linear PCM Integer, 44100Hz, 16bits, 2ch", "FLAC, ...".
    std::string description() const;
    // The sample format of a WAVE file that holds these samples exactly.
    std::optional<SampleFormat> sampleFormat() const;
};

class AudioReader {
public:
    virtual ~AudioReader() = default;
    const AudioFormat& format() const { return format_; }
    // Frames the file holds.
    uint64_t frames() const { return frames_; }
    // Frames the file's header declares, when more than it holds (a cut file).
    std::optional<uint64_t> declaredFrames() const { return declared_; }
    // Reads the next `frames` frames (frames * channels values); past the end
    // it gives silence. Throws on a read error.
    virtual void read(double* interleaved, uint32_t frames) = 0;

protected:
    AudioFormat format_;
    uint64_t frames_ = 0;
    std::optional<uint64_t> declared_;
};

// Opens any file the renderer reads; throws "cannot read PATH: reason".
std::unique_ptr<AudioReader> openAudioReader(const std::string& path);

class AudioWriter {
public:
    // The largest output written as plain WAVE; larger ones are RF64.
    static constexpr uint64_t kWaveLimitBytes = 0xFFFFFFFFull;

    virtual ~AudioWriter() = default;
    const AudioFormat& format() const { return format_; }
    // Values must already be what the format stores (see quantise()).
    virtual void write(const double* interleaved, uint32_t frames) = 0;
    // Completes the file; throws when that fails.
    virtual void close() = 0;

protected:
    AudioFormat format_;
};

// Writes `path` (a temporary file; messages name `shownPath`) in the format:
// WAVE, or RF64 when a WAVE file of `frames` frames would pass waveLimitBytes,
// or FLAC. Throws "cannot write SHOWNPATH: reason".
std::unique_ptr<AudioWriter>
openAudioWriter(const std::string& path, const std::string& shownPath, AudioFormat format,
                uint64_t frames, uint64_t waveLimitBytes = AudioWriter::kWaveLimitBytes);

// The output format for an input: the container from the output's name (.flac:
// FLAC, else WAVE), the sample format from --format or else the input's (FLAC
// from float or 32-bit input: int24; from Ogg/Vorbis: float32). Throws
// UsageError for a sample format the container cannot hold.
AudioFormat outputFormatFor(const AudioFormat& input, const std::string& outputPath,
                            const std::optional<SampleFormat>& requested, uint32_t channels);

// What storing a sample in the format does to it: the value read back later.
// Counts samples clipped to full scale and non-finite ones on the way.
struct Quantiser {
    explicit Quantiser(const AudioFormat& format);
    double operator()(double sample) {
        if (!(sample - sample == 0.0)) { // NaN or infinite
            ++nonFinite;
            if (sample != sample)
                return isFloat ? sample : 0.0;
        }
        if (isFloat)
            return single ? static_cast<double>(static_cast<float>(sample)) : sample;
        double scaled = sample * scale;
        if (std::round(scaled) < lowest || std::round(scaled) > highest) {
            ++clipped;
            scaled = scaled < 0 ? lowest : highest;
        }
        return std::round(scaled) / scale;
    }

    bool isFloat;
    bool single;
    double scale = 1.0, lowest = 0.0, highest = 0.0;
    uint64_t clipped = 0;
    uint64_t nonFinite = 0;
};

} // namespace render
