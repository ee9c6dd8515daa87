/*
 * Builds the whole music-like signal in memory, then writes it as a 32-bit float WAVE into
 * OutputFile's temporary file in blocks of 8192 frames. commit runs only after both the RIFF
 * writer and the file have closed without error. Any runtime_error raised inside is thrown again
 * with the output path in front.
 */
#include "tools/render/demo_signal.h"

#include "spl/riff.h"
#include "tools/render/file_system.h"
#include "tools/render/output_file.h"
#include "tools/testsignal/musiclike.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace render {

void writeDemoFile(const std::string& path, double seconds) {
    constexpr uint32_t kChannels = 2;
    constexpr uint32_t kBlockFrames = 8192;
    // Rounded to whole frames: 2.5 seconds at 44100 Hz give 110250 frames.
    const auto frames = static_cast<uint32_t>(std::lround(seconds * kDemoSampleRate));
    OutputFile output(path);
    try {
        testsignal::MusicLikeOptions signal;
        signal.sampleRate = kDemoSampleRate;
        const std::vector<double> samples = testsignal::musicLikeStereo(frames, signal);
        files::FileWriter file(output.temporaryPath());
        if (!file.isOpen())
            throw std::runtime_error(file.failure());
        std::ostream stream(&file);
        spl::RiffWriter writer(stream, spl::RiffWaveInfo(spl::RiffWaveInfo::kFloatingPoint,
                                                         static_cast<uint32_t>(kDemoSampleRate),
                                                         kChannels, 4));
        spl::DefaultClip block(0, kChannels);
        for (uint32_t first = 0; first < frames; first += kBlockFrames) {
            // The last block is shorter: with 110250 frames it starts at 106496 and holds 3754.
            const uint32_t count = std::min(kBlockFrames, frames - first);
            block.setLength(count);
            // The samples are interleaved by frame, so frame `first` starts at index first × 2.
            std::copy_n(samples.begin() + std::size_t{first} * kChannels,
                        std::size_t{count} * kChannels, block.writeFrames(0, 0, count));
            writer.write(block);
        }
        writer.close();
        if (!file.close())
            throw std::runtime_error(file.failure());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot write " + path + ": " + error.what());
    }
    output.commit();
}

} // namespace render
