// libFuzzer target: any byte string, taken as a WAVE file, either fails to open
// with the library's runtime error or reads to its end; nothing else may happen
// (the sanitizers catch the rest).
#include "spl/riff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    try {
        spl::RiffReader reader(file);
        const spl::RiffWaveInfo& info = reader.getInfo();
        (void)info.toString();
        (void)info.getDescription();
        // DefaultClip's constructor admits 1 or 2 channels; assign takes any.
        spl::DefaultClip clip(0, 1);
        clip.assign(spl::ZeroClip(0, info._numChannels));
        const uint32_t frames = std::max<uint32_t>(1, 4096 / info._numChannels);
        while (reader.getPosition() < reader.getLength())
            reader.read(clip, frames);
        reader.read(clip, frames); // past the end: silence
    } catch (const std::runtime_error&) {
        // Rejected input: the expected outcome for most mutations.
    }
    return 0;
}
