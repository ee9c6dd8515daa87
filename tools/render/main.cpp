// quenby-render: renders WAVE files through VST 2.4 effect plug-ins offline and
// writes the built-in demo material. See usageText() in options.cpp.
//
// Exit status: 0 on success, 1 when the render fails, 2 for a bad command line;
// every failure is one line on stderr and leaves no output file behind.
#include "tools/render/demo_signal.h"
#include "tools/render/options.h"
#include "tools/render/render.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace {

void printSummary(const render::Options& options, const render::RenderSummary& summary) {
    std::printf("%s -> %s\n", options.inputPath.c_str(), options.outputPath.c_str());
    std::printf("  effect             %s (%s), latency %u frames removed\n",
                summary.effectName.c_str(), summary.uniqueId.c_str(), summary.latencyFrames);
    std::printf("  processing         blocks of %u frames, %s precision\n", options.blockFrames,
                options.doublePrecision ? "double" : "single");
    std::printf("  input              %s, %llu frames (%.2f s)\n", summary.inputDescription.c_str(),
                static_cast<unsigned long long>(summary.numFrames),
                static_cast<double>(summary.numFrames) / summary.sampleRate);
    std::printf("  output             %s\n", summary.outputDescription.c_str());
    std::printf("  input peak         %+.2f dBFS\n", summary.inputPeakDb);
    std::printf("  output peak        %+.2f dBFS\n", summary.outputPeakDb);
    std::printf("  largest reduction  %.2f dB\n", summary.largestReductionDb);
    std::printf("  time               %.3f s, real-time factor %.1fx\n", summary.seconds,
                summary.realTimeFactor);
    if (!options.plotPath.empty())
        std::printf("  plot               %s\n", options.plotPath.c_str());
}

} // namespace

int main(int argc, char** argv) {
    try {
        const render::Options options = render::parseOptions(argc, argv);
        switch (options.mode) {
        case render::Mode::Help:
            std::fputs(render::usageText(), stdout);
            return 0;
        case render::Mode::GenerateDemo:
            render::writeDemoFile(options.outputPath, options.demoSeconds);
            std::printf("wrote %s (%.2f s of demo material)\n", options.outputPath.c_str(),
                        options.demoSeconds);
            return 0;
        case render::Mode::Render:
            printSummary(options, render::renderFile(options));
            return 0;
        }
    } catch (const render::UsageError& error) {
        std::fprintf(stderr, "quenby-render: %s (see --help)\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quenby-render: %s\n", error.what());
        return 1;
    }
    return 1;
}
