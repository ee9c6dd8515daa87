// Builders of WAVE file bytes for the reader's tests and the fuzzer's seeds: a
// file is a list of chunks, each with its body and, if wanted, a size field that
// lies about the body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace riff_fixture {

inline std::string le16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

struct Chunk {
    std::string id;
    std::string body;
    std::optional<uint32_t> claimedBytes = std::nullopt; // size field; body size if unset
};

// "RIFF", size, "WAVE", then the chunks, each padded to an even length.
inline std::string waveFile(const std::vector<Chunk>& chunks,
                            std::optional<uint32_t> riffBytes = std::nullopt) {
    std::string content = "WAVE";
    for (const Chunk& chunk : chunks) {
        content += chunk.id;
        content += le32(chunk.claimedBytes.value_or(static_cast<uint32_t>(chunk.body.size())));
        content += chunk.body;
        if (chunk.body.size() % 2 != 0)
            content += '\0';
    }
    return "RIFF" + le32(riffBytes.value_or(static_cast<uint32_t>(content.size()))) + content;
}

inline std::string formatBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits,
                              std::optional<uint32_t> blockAlign = std::nullopt) {
    const uint32_t align = blockAlign.value_or(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

// The extensible form: tag 0xFFFE with a sub-format GUID whose first two bytes
// are `subFormat`; `guidTail` replaces the standard rest of the GUID if given.
inline std::string extensibleBody(uint32_t subFormat, uint32_t channels, uint32_t rate,
                                  uint32_t bits, const std::string& guidTail = "") {
    static const std::string kTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return formatBody(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(3) +
           le16(subFormat) + (guidTail.empty() ? kTail : guidTail);
}

// `frames` frames of 16-bit samples counting 0, 1, 2, ... over the channels.
inline std::string pcm16Ramp(uint32_t frames, uint32_t channels) {
    std::string data;
    for (uint32_t i = 0; i < frames * channels; ++i)
        data += le16(i);
    return data;
}

} // namespace riff_fixture
