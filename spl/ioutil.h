// Byte-level helpers of the file units: little-endian integers and the two PCM
// sample codecs.
//
// Sample values are doubles in [-1, 1]. IntegerPCM stores them as n-byte linear
// integers (1 <= n <= 4): one byte is unsigned with an offset of half the range,
// two to four bytes are signed two's complement; 1.0 becomes the largest code and
// -1.0 its negation, so the most negative code decodes slightly below -1.
// FloatPCM stores IEEE singles (4 bytes) or doubles (8 bytes), unclamped.
// Every stored value is little-endian, whatever the machine's byte order.
//
// The bulk forms code `count` samples between a double array and a byte array of
// count * bytesPerSample bytes; they check the sample size once, before touching
// the output. Failed checks throw spl's runtime error with the unit "ioutil".
#pragma once

#include <cstddef>
#include <cstdint>

namespace spl {

inline uint16_t readLittleEndian16(const unsigned char* bytes) noexcept {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t readLittleEndian32(const unsigned char* bytes) noexcept {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

inline void writeLittleEndian16(unsigned char* bytes, uint16_t value) noexcept {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

inline void writeLittleEndian32(unsigned char* bytes, uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Linear integer PCM of 1 to 4 bytes per sample. Encoding scales by half - 1,
// rounds to the nearest code (halves away from zero) and clamps to the codes the
// width holds, so decode followed by encode gives back every code unchanged;
// NaN is stored as silence.
class IntegerPCM {
public:
    static constexpr uint32_t kMaxBytes = 4;

    IntegerPCM() noexcept;

    void encode(const double* samples, std::size_t count, uint32_t bytesPerSample,
                unsigned char* out) const;
    void decode(const unsigned char* bytes, std::size_t count, uint32_t bytesPerSample,
                double* out) const;

    void encode(double sample, uint32_t bytesPerSample, unsigned char* out) const {
        encode(&sample, 1, bytesPerSample, out);
    }
    double decode(const unsigned char* bytes, uint32_t bytesPerSample) const {
        double sample;
        decode(bytes, 1, bytesPerSample, &sample);
        return sample;
    }

private:
    // powers_[n] = 256^n for n = 0 .. 4.
    int64_t powers_[kMaxBytes + 1];
};

// IEEE floating-point PCM: 4 bytes (rounded to single precision) or 8 bytes.
class FloatPCM {
public:
    void encode(const double* samples, std::size_t count, uint32_t bytesPerSample,
                unsigned char* out) const;
    void decode(const unsigned char* bytes, std::size_t count, uint32_t bytesPerSample,
                double* out) const;

    void encode(double sample, uint32_t bytesPerSample, unsigned char* out) const {
        encode(&sample, 1, bytesPerSample, out);
    }
    double decode(const unsigned char* bytes, uint32_t bytesPerSample) const {
        double sample;
        decode(bytes, 1, bytesPerSample, &sample);
        return sample;
    }
};

} // namespace spl
