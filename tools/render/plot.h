// Draws a render as a PNG image: the input waveform, the output waveform on the
// same scale (with the 0 dBFS lines and, when known, the ceiling), and the gain
// reduction over time, with a caption and a time axis.
#pragma once

#include "tools/render/level_trace.h"
#include "tools/render/output_file.h"
#include "tools/render/plot_text.h"

#include <optional>
#include <string>
#include <vector>

namespace render {

struct PlotLabels {
    std::string caption;
    double sampleRate = 44100.0;
    std::optional<double> ceilingDb;
};

// The time axis under the panels: tick positions and labels that never overlap
// each other or leave the image, in seconds for short files, M:SS from two
// minutes on and H:MM:SS from an hour on (the title says which), measured with
// the plot's text.
struct AxisLabel {
    int left;  // pixels from the image's left edge
    int width; // pixels
    std::string text;
};
struct TimeAxis {
    std::vector<int> ticks; // x of each tick
    std::vector<AxisLabel> labels;
    std::string title;
};
TimeAxis timeAxis(double seconds, const PlotText& text);
// The image's width in pixels.
int plotImageWidth();

// Writes the PNG into the output's temporary file (the caller commits it);
// throws std::runtime_error.
void writePlot(OutputFile& output, const LevelTrace& trace, const PlotLabels& labels);

} // namespace render
