// The file types that the renderer's own WAVE code does not handle, one source
// per build: audio_codecs_sndfile.cpp reads FLAC, AIFF, Ogg/Vorbis and RF64
// and writes FLAC and RF64 through libsndfile (the Linux build);
// audio_codecs_wave_only.cpp has none of them and says so (the Windows build,
// which carries no codec libraries). Used by audio_file.cpp only.
#pragma once

#include "tools/render/audio_file.h"

#include <memory>
#include <string>

namespace render::codecs {

// For the usage text: "WAVE (also RF64), FLAC, AIFF and Ogg/Vorbis".
const char* readableTypes();
// For the usage text: "WAVE, or FLAC for a .flac output".
const char* writableTypes();

// Opens a file that is not a RIFF WAVE file; throws std::runtime_error with
// the reason in words (the caller adds "cannot read PATH: ").
std::unique_ptr<AudioReader> openReader(const std::string& path);

// Whether a .flac output can be written; when not, this is the usage error's text.
const char* flacRefusal();

// A writer of FLAC or RF64 (format.container) into `path`; throws
// std::runtime_error("cannot write SHOWNPATH: reason").
std::unique_ptr<AudioWriter> openWriter(const std::string& path, const std::string& shownPath,
                                        const AudioFormat& format, uint64_t bytes);

} // namespace render::codecs
