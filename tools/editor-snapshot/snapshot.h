// The limiter's editor rendered off-screen by the effect's and the editor's own
// code, at chosen parameter values and a chosen gain reduction: what a host
// window shows in that state, pixel for pixel. Used by the editor-snapshot
// program (the README's picture), the editor's window test (the reference
// image) and the benchmarks.
//
// Threads: any, one render at a time per thread (a render sets the
// process-wide knob mode, as opening any editor does).
#pragma once

#include "toolkit/pixelbuffer.h"

#include <string>

namespace editor_snapshot {

struct EditorState {
    // The host's normalised values of InGain, Ceiling and HardLimit.
    float inGain = 0.0f;
    float ceiling = 1.0f;
    float hardLimit = 0.0f;
    // The limiter's latest gain reduction factor, as its getMaxReduction
    // answers (1.0: no reduction; 0.5: 6.02 dB).
    double maxReduction = 1.0;
};

// The editor's window in `state`: the frame's buffer after opening and one
// idle (premultiplied blue, green, red, alpha; opaque).
VSTGUI::PixelBuffer render(const EditorState& state);

// Writes the image as an 8-bit RGBA PNG file; false, with the reason in
// `error`, when the file cannot be written.
bool writePng(const VSTGUI::PixelBuffer& image, const std::string& path, std::string& error);

} // namespace editor_snapshot
