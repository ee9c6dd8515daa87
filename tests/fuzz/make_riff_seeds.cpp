// Writes the seed corpus of the WAVE reader's fuzzer into the directory given as
// the only argument: one file per accepted format, and files with the chunk
// layouts other programs produce.
#include "spl/riff.h"

#include "../riff_fixture.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Binary mode keeps the bytes exactly as built, with no newline translation.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_riff_seeds DIRECTORY\n";
        return 2;
    }
    // File names are appended after the added slash.
    const std::string dir = std::string(argv[1]) + "/";
    struct Format {
        uint32_t formatId, bytes, channels;
    };
    // Each entry is format id, bytes per sample and channels: id 1, integer PCM in WAVE, at 8, 16,
    // 24 and 32 bits, and id 3, floating point, at 32 and 64 bits.
    const Format formats[] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 2}, {1, 4, 1}, {3, 4, 2}, {3, 8, 1}};
    for (const Format& f : formats) {
        const spl::RiffWaveInfo info(f.formatId, 44100, f.channels, f.bytes);
        spl::DefaultClip clip(16, f.channels);
        // Sixteen frames of a sine scaled by 1.2, so peaks reach past ±1; each channel's phase is
        // offset by its index.
        for (uint32_t p = 0; p < 16; ++p)
            for (uint32_t c = 0; c < f.channels; ++c)
                clip.setValue(c, p, std::sin(0.7 * p + c) * 1.2);
        // Names the file by id, bits and channels, so {1, 2, 2} becomes format-1-16-2.wav.
        spl::RiffWriter writer(dir + "format-" + std::to_string(f.formatId) + "-" +
                                   std::to_string(f.bytes * 8) + "-" + std::to_string(f.channels) +
                                   ".wav",
                               info);
        writer.write(clip);
        writer.close();
    }

    using namespace riff_fixture;
    const std::string fmt16 = formatBody(1, 2, 8000, 16);
    const std::string data = pcm16Ramp(8, 2);
    // Chunk orders that other writers produce: a LIST chunk ahead of fmt, and a one-byte chunk of
    // odd size.
    writeBytes(
        dir + "list-odd-chunks.wav",
        waveFile(
            {{"LIST", "INFOISFT\x05\0\0\0abcde"}, {"fmt ", fmt16}, {"odd ", "x"}, {"data", data}}));
    // The data chunk comes before its format chunk.
    writeBytes(dir + "data-before-fmt.wav", waveFile({{"data", data}, {"fmt ", fmt16}}));
    writeBytes(dir + "extensible-pcm.wav", waveFile({{"fmt ", extensibleBody(1, 2, 48000, 24)},
                                                     {"fact", le32(4)},
                                                     {"data", std::string(24, '\x11')}}));
    writeBytes(dir + "extensible-float.wav", waveFile({{"fmt ", extensibleBody(3, 1, 48000, 32)},
                                                       {"data", std::string(16, 'A')}}));
    writeBytes(dir + "truncated-data.wav", waveFile({{"fmt ", fmt16}, {"data", data, 100000}}));
    writeBytes(dir + "short-riff-size.wav", waveFile({{"fmt ", fmt16}, {"data", data}}, 28));
    return 0;
}
