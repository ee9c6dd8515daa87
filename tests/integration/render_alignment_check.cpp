// render_alignment_check: compares a host's render with the audio that went in.
//
// The input is the host's own recording, one WAVE file per channel, which the
// host played back scaled by `gain`; the render is the exported WAVE file. An
// effect that leaves this audio alone (it lies far below the limiter's ceiling)
// gives the input back exactly, delayed by its latency, which the host removes.
// Prints one line:
//   "aligned <frames>"                    every frame equals the input exactly;
//   "switch at <A> silent <Z> late <D> until <B> of <frames>"
//                                         frames [A, B) differ: Z silent frames,
//                                         then the input exactly, D frames late;
//                                         every other frame is aligned;
//   "misaligned at <A> of <frames>"       anything else.
// Exit status 0 when the files were compared, 2 when they could not be read.
//
// Usage: render_alignment_check <gain> <render.wav> <input channel 1.wav> ...
#include "spl/clip.h"
#include "spl/riff.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using Channels = std::vector<std::vector<float>>;

// The samples of every channel of a WAVE file, as the 32-bit floats the host wrote.
Channels readChannels(const std::string& path) {
    spl::RiffReader reader(path);
    spl::DefaultClip clip(0, reader.getInfo()._numChannels);
    reader.read(clip, reader.getLength());
    Channels channels(clip.getChannels());
    for (uint32_t c = 0; c < clip.getChannels(); ++c)
        for (uint32_t f = 0; f < clip.getLength(); ++f)
            channels[c].push_back(static_cast<float>(clip.getValue(c, f)));
    return channels;
}

class Comparison {
public:
    Comparison(Channels render, Channels input, float gain)
        : render_(std::move(render))
        , input_(std::move(input))
        , gain_(gain) {}

    std::size_t frames() const { return render_.empty() ? 0 : render_[0].size(); }

    // Render frame `frame` holds input frame `frame - late`, scaled.
    bool matches(std::size_t frame, std::size_t late) const {
        for (std::size_t c = 0; c < render_.size(); ++c) {
            const std::vector<float>& in = input_[c];
            const std::size_t source = frame - late;
            const float expected = late <= frame && source < in.size() ? in[source] * gain_ : 0.0f;
            if (render_[c][frame] != expected)
                return false;
        }
        return true;
    }

    bool silent(std::size_t frame) const {
        for (const auto& channel : render_)
            if (channel[frame] != 0.0f)
                return false;
        return true;
    }

private:
    Channels render_;
    Channels input_;
    float gain_;
};

void describe(const Comparison& comparison) {
    const std::size_t frames = comparison.frames();
    std::size_t first = 0;
    while (first < frames && comparison.matches(first, 0))
        ++first;
    if (first == frames) {
        std::printf("aligned %zu\n", frames);
        return;
    }
    std::size_t end = frames;
    while (end > first && comparison.matches(end - 1, 0))
        --end;
    std::size_t silentEnd = first;
    while (silentEnd < end && comparison.silent(silentEnd))
        ++silentEnd;
    // The smallest delay that explains the first frame after the silence, then
    // every frame up to the end of the stretch.
    std::size_t late = 1;
    while (late <= silentEnd && silentEnd < end && !comparison.matches(silentEnd, late))
        ++late;
    bool explained = silentEnd < end && late <= silentEnd;
    for (std::size_t f = silentEnd; explained && f < end; ++f)
        explained = comparison.matches(f, late);
    if (explained)
        std::printf("switch at %zu silent %zu late %zu until %zu of %zu\n", first,
                    silentEnd - first, late, end, frames);
    else
        std::printf("misaligned at %zu of %zu\n", first, frames);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <gain> <render.wav> <input channel.wav>...\n", argv[0]);
        return 2;
    }
    try {
        const float gain = std::strtof(argv[1], nullptr);
        Channels render = readChannels(argv[2]);
        Channels input;
        for (int a = 3; a < argc; ++a)
            input.push_back(readChannels(argv[a]).at(0));
        if (render.size() != input.size()) {
            std::fprintf(stderr, "the render has %zu channels, the input %zu\n", render.size(),
                         input.size());
            return 2;
        }
        describe(Comparison(std::move(render), std::move(input), gain));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
