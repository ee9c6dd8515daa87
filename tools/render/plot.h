// Draws a render as a PNG image: the input waveform, the output waveform on the
// same scale (with the 0 dBFS lines and, when known, the ceiling), and the gain
// reduction over time, with a caption and a time axis.
#pragma once

#include "tools/render/level_trace.h"
#include "tools/render/output_file.h"

#include <optional>
#include <string>

namespace render {

struct PlotLabels {
    std::string caption;
    double sampleRate = 44100.0;
    std::optional<double> ceilingDb;
};

// Writes the PNG into the output's temporary file (the caller commits it);
// throws std::runtime_error.
void writePlot(OutputFile& output, const LevelTrace& trace, const PlotLabels& labels);

} // namespace render
