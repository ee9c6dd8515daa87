/*
 * Decodes a packed bitmap in one pass. It reads the info header's little-endian fields and refuses
 * every unsupported form. It then checks that the colour table and all rows lie inside the data,
 * and fills each output row, top first, from its stored row. Any refusal or allocation failure
 * gives an empty buffer.
 */
#include "toolkit/dibdecode.h"

#include <cstdint>
#include <new>

namespace VSTGUI {

namespace {

// Little-endian fields of the header.
uint32_t readU32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0; // BI_RGB

} // namespace

PixelBuffer decodeDib(const unsigned char* data, std::size_t size) noexcept {
    try {
        if (data == nullptr || size < kInfoHeaderSize)
            return {};
        const uint32_t headerSize = readU32(data);
        const auto width = static_cast<int32_t>(readU32(data + 4));
        const auto storedHeight = static_cast<int32_t>(readU32(data + 8));
        const uint16_t planes = readU16(data + 12);
        const uint16_t bitCount = readU16(data + 14);
        const uint32_t compression = readU32(data + 16);
        const uint32_t coloursUsed = readU32(data + 32);
        // INT32_MIN is refused because negating it for a top-down height would overflow.
        if (headerSize < kInfoHeaderSize || headerSize > size || planes != 1 ||
            compression != kUncompressed || width <= 0 || storedHeight == 0 ||
            storedHeight == INT32_MIN)
            return {};
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
            return {};
        const bool topDown = storedHeight < 0;
        const int32_t height = topDown ? -storedHeight : storedHeight;
        if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxDibPixels)
            return {};

        // The colour table: blue, green, red, unused; as many entries as the
        // header says, or all that the bit count can index.
        uint64_t colours = 0;
        if (bitCount <= 8) {
            // With 4 bits and no count given, the table has 16 entries, 64 bytes; a count above
            // what the bits can index is refused.
            colours = coloursUsed != 0 ? coloursUsed : uint64_t{1} << bitCount;
            if (colours > (uint64_t{1} << bitCount))
                return {};
        }
        const uint64_t rowsStart = headerSize + colours * 4;
        // Rows are padded to whole 4-byte words: 10 pixels of 4 bits are 40 bits, rounded up to
        // 64, so 8 bytes.
        const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
        // This one check covers the colour table and every row, so no read in the loops below
        // passes size.
        if (rowsStart + stride * static_cast<uint64_t>(height) > size)
            return {};
        const unsigned char* table = data + headerSize;

        PixelBuffer pixels(width, height);
        for (int32_t y = 0; y < height; ++y) {
            // Bottom-up data stores the top row last: with height 3, y = 0 reads stored row 2.
            const int32_t storedRow = topDown ? y : height - 1 - y;
            const unsigned char* row = data + rowsStart + stride * static_cast<uint64_t>(storedRow);
            uint8_t* out = pixels.pixel(0, y);
            for (int32_t x = 0; x < width; ++x, out += 4) {
                const unsigned char* colour = nullptr;
                if (bitCount <= 8) {
                    const uint64_t bit = static_cast<uint64_t>(x) * bitCount;
                    // Pixels fill each byte from its high bits: at 4 bits, x = 2 gives shift 4
                    // (high half of byte 1) and x = 3 gives shift 0 (low half).
                    const unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
                    const unsigned index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
                    if (index < colours)
                        colour = table + index * 4;
                } else {
                    colour = row + static_cast<uint64_t>(x) * (bitCount / 8);
                }
                // An index past the table draws black.
                out[0] = colour != nullptr ? colour[0] : 0;
                out[1] = colour != nullptr ? colour[1] : 0;
                out[2] = colour != nullptr ? colour[2] : 0;
                out[3] = 255;
            }
        }
        return pixels;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace VSTGUI
