/*
 * Converts between double samples and little-endian PCM bytes: integer codes of 1 to kMaxBytes
 * bytes, and the bit patterns of float or double for 4 or 8 bytes. IntegerPCM's constructor fills
 * a table of powers of 256 that encode and decode read to get each size's code range. An
 * unsupported sample size raises an error with unit "ioutil" and one of the check numbers below.
 */
#include "spl/ioutil.h"

#include "spl/error.h"

#include <cmath>
#include <cstring>

namespace spl {

namespace {

constexpr const char* kUnit = "ioutil";
constexpr const char* kNoArrival = "no arrival";
constexpr const char* kSampleSize = "sample size";

enum Check : int {
    kFloatDecodeSize = 26,
    kFloatEncodeSize = 46,
    kIntegerEncodeSize = 66,
    kIntegerDecodeSize = 86,
};

} // namespace

IntegerPCM::IntegerPCM() noexcept {
    powers_[0] = 1;
    // powers_[n] is 256^n, the number of distinct codes in n bytes.
    for (uint32_t n = 1; n <= kMaxBytes; ++n)
        powers_[n] = powers_[n - 1] * 256;
}

void IntegerPCM::encode(const double* samples, std::size_t count, uint32_t bytesPerSample,
                        unsigned char* out) const {
    if (bytesPerSample < 1 || bytesPerSample > kMaxBytes)
        raiseError(kSampleSize, kUnit, kIntegerEncodeSize);
    // With 2 bytes, full is 65536, half 32768 and scale 32767, so 1.0 maps to 32767 and -1.0 to
    // -32767.
    const int64_t full = powers_[bytesPerSample];
    const int64_t half = full / 2;
    const double scale = static_cast<double>(half - 1);
    // Clamped in the scaled domain, so that every code (the most negative one
    // too) survives decode followed by encode.
    const double lowest = -static_cast<double>(half);
    const double highest = scale;
    for (std::size_t i = 0; i < count; ++i) {
        double scaled = samples[i] * scale;
        // NaN is encoded as silence.
        if (std::isnan(scaled))
            scaled = 0.0;
        scaled = scaled < lowest ? lowest : (scaled > highest ? highest : scaled);
        auto code = static_cast<int64_t>(std::lround(scaled));
        // One-byte codes are offset binary (0.0 becomes 128); wider ones are two's complement, so
        // -1 becomes 65535 with 2 bytes.
        if (bytesPerSample == 1)
            code += half;
        else if (code < 0)
            code += full;
        const auto bits = static_cast<uint64_t>(code);
        // Least significant byte first.
        for (uint32_t b = 0; b < bytesPerSample; ++b)
            *out++ = static_cast<unsigned char>(bits >> (8 * b));
    }
}

void IntegerPCM::decode(const unsigned char* bytes, std::size_t count, uint32_t bytesPerSample,
                        double* out) const {
    if (bytesPerSample < 1 || bytesPerSample > kMaxBytes)
        raiseError(kSampleSize, kUnit, kIntegerDecodeSize);
    const int64_t full = powers_[bytesPerSample];
    const int64_t half = full / 2;
    const double scale = static_cast<double>(half - 1);
    for (std::size_t i = 0; i < count; ++i) {
        int64_t code = 0;
        for (uint32_t b = 0; b < bytesPerSample; ++b)
            code |= int64_t{*bytes++} << (8 * b);
        // Reverses encode: 2-byte input 00 80 reads as 32768, which is at least half, so it
        // becomes -32768 and decodes to about -1.00003.
        if (bytesPerSample == 1)
            code -= half;
        else if (code >= half)
            code -= full;
        out[i] = static_cast<double>(code) / scale;
    }
}

void FloatPCM::encode(const double* samples, std::size_t count, uint32_t bytesPerSample,
                      unsigned char* out) const {
    if (bytesPerSample == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            // Narrowed to float, then its bit pattern is written as one little-endian 32-bit word.
            const auto single = static_cast<float>(samples[i]);
            uint32_t bits;
            std::memcpy(&bits, &single, sizeof bits);
            writeLittleEndian32(out + 4 * i, bits);
        }
    } else if (bytesPerSample == 8) {
        for (std::size_t i = 0; i < count; ++i) {
            uint64_t bits;
            std::memcpy(&bits, &samples[i], sizeof bits);
            // The low 32 bits go at the lower offset, so the 8 bytes come out little-endian as a
            // whole.
            writeLittleEndian32(out + 8 * i, static_cast<uint32_t>(bits));
            writeLittleEndian32(out + 8 * i + 4, static_cast<uint32_t>(bits >> 32));
        }
    } else {
        // Only 4- and 8-byte floats are handled; other sizes raise the "no arrival" error.
        raiseError(kNoArrival, kUnit, kFloatEncodeSize);
    }
}

void FloatPCM::decode(const unsigned char* bytes, std::size_t count, uint32_t bytesPerSample,
                      double* out) const {
    if (bytesPerSample == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t bits = readLittleEndian32(bytes + 4 * i);
            float single;
            std::memcpy(&single, &bits, sizeof single);
            // Widening float to double is exact.
            out[i] = single;
        }
    } else if (bytesPerSample == 8) {
        for (std::size_t i = 0; i < count; ++i) {
            // The word at the lower offset is the low half, matching encode.
            const uint64_t bits = uint64_t{readLittleEndian32(bytes + 8 * i)} |
                                  (uint64_t{readLittleEndian32(bytes + 8 * i + 4)} << 32);
            std::memcpy(&out[i], &bits, sizeof bits);
        }
    } else {
        raiseError(kNoArrival, kUnit, kFloatDecodeSize);
    }
}

} // namespace spl
