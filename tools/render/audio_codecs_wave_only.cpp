// A renderer without codec libraries: WAVE files only (through audio_file.cpp).
// Other files are refused with the reason, and so are outputs that only FLAC
// or RF64 could hold.
#include "tools/render/audio_codecs.h"

#include "tools/render/file_system.h"

#include <cstring>
#include <stdexcept>

namespace render::codecs {

namespace {

// What a file's first bytes or, failing that, its name say it is ("a FLAC
// file"); empty when neither tells.
std::string typeOf(const std::string& path) {
    char magic[4] = {};
    files::openForReading(path).read(magic, sizeof magic);
    if (std::memcmp(magic, "fLaC", 4) == 0)
        return "a FLAC file";
    if (std::memcmp(magic, "FORM", 4) == 0)
        return "an AIFF file";
    if (std::memcmp(magic, "OggS", 4) == 0)
        return "an Ogg file";
    if (std::memcmp(magic, "RF64", 4) == 0)
        return "an RF64 file";
    std::string name = files::baseName(path);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (extension == "flac")
        return "a FLAC file";
    if (extension == "aif" || extension == "aiff" || extension == "aifc")
        return "an AIFF file";
    if (extension == "ogg" || extension == "oga")
        return "an Ogg file";
    return "";
}

} // namespace

const char* readableTypes() {
    return "WAVE only (not RF64, FLAC, AIFF or Ogg/Vorbis)";
}

const char* writableTypes() {
    return "WAVE";
}

std::unique_ptr<AudioReader> openReader(const std::string& path) {
    const std::string type = typeOf(path);
    if (!type.empty())
        throw std::runtime_error(type + "; this renderer reads WAVE files only (convert it to WAVE "
                                        "first, or render it with the Linux renderer)");
    throw std::runtime_error("not a WAVE file, the only type this renderer reads");
}

const char* flacRefusal() {
    return "this renderer writes WAVE files only, not FLAC";
}

std::unique_ptr<AudioWriter> openWriter(const std::string&, const std::string& shownPath,
                                        const AudioFormat&, uint64_t bytes) {
    const uint64_t mebibytes = (bytes + (1u << 20) - 1) >> 20;
    throw std::runtime_error("cannot write " + shownPath + ": it would take " +
                             std::to_string(mebibytes) +
                             " MiB, more than a WAVE file holds (4 GiB), and this renderer "
                             "writes no RF64 (render shorter parts, or use the Linux renderer)");
}

} // namespace render::codecs
