/*
 * Turns a RenderResult, or a batch of FileOutcomes, into text for the user: a multi-line summary
 * block, a one-line form for batches, and a JSON document. Helpers in the anonymous namespace
 * format levels, loudness and JSON values so that figures that are not finite always read the same
 * way. In text, level and loudnessText spell those figures out in words, and in JSON, jsonNumber
 * writes null for them. A result whose rendered flag is false is an analysis of the input alone,
 * so every output form leaves out the effect, output and timing figures for it.
 */
#include "tools/render/report.h"

#include "quenby_plugins.h"

#include <cmath>
#include <cstdarg>

namespace render {

namespace {

// vsnprintf stops at the 512-byte buffer and always terminates the string, so a longer result
// comes back cut short rather than running past the buffer.
std::string format(const char* pattern, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// A level with its unit, or what stands in for a level that is not finite.
std::string level(double value, const char* unit) {
    // NaN has no sign, so it gets a single wording, while infinities keep theirs: -inf with "dBFS"
    // gives "-inf dBFS". Finite values go through %+.2f, so -3.456 gives "-3.46 dBFS" and 0.5
    // gives "+0.50 dBFS".
    if (std::isnan(value))
        return "not finite";
    if (std::isinf(value))
        return value < 0 ? std::string("-inf ") + unit : std::string("+inf ") + unit;
    return format("%+.2f %s", value, unit);
}

std::string loudnessText(const Loudness& loudness) {
    // An infinite value of either sign is worded as unmeasurable. Finite values print with one
    // decimal, so -14.04 becomes "-14.0 LUFS".
    if (std::isinf(loudness.integratedLufs))
        return "too quiet or too short to measure";
    return format("%.1f LUFS", loudness.integratedLufs);
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c < 0x20)
            out += format("\\u%04x", c);
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

// Numbers that are not finite (silence's -inf) are null in JSON.
std::string jsonNumber(double value, const char* pattern = "%.6g") {
    // The pattern applies only to finite values: jsonNumber(0.5, "%.4f") gives "0.5000", and -inf
    // gives null because JSON has no infinities.
    return std::isfinite(value) ? format(pattern, value) : "null";
}

std::string jsonStream(const StreamFigures& stream) {
    // The loudness figures nested in the stream are written flat beside the peak, and the count of
    // non-finite samples is an integer, so it goes through to_string.
    return "{\"description\": " + jsonString(stream.description) +
           ", \"peakDbfs\": " + jsonNumber(stream.peakDbfs, "%.4f") +
           ", \"integratedLufs\": " + jsonNumber(stream.loudness.integratedLufs, "%.3f") +
           ", \"loudnessRangeLu\": " + jsonNumber(stream.loudness.rangeLu, "%.3f") +
           ", \"truePeakDbtp\": " + jsonNumber(stream.loudness.truePeakDbtp, "%.4f") +
           ", \"nonFiniteSamples\": " + std::to_string(stream.nonFiniteSamples) + "}";
}

} // namespace

// Labels are padded to one column. The duration is numFrames / sampleRate, so 88200 frames at
// 44100 Hz reads "2.00 s".
std::string summaryText(const RenderResult& r) {
    std::string text;
    const double seconds = static_cast<double>(r.numFrames) / r.sampleRate;
    // An analysis-only result returns after the input's figures, since it has no effect, output or
    // timing to show.
    if (!r.rendered) {
        text += r.inputPath + "\n";
        text += "  format             " + r.input.description +
                format(", %llu frames (%.2f s)\n", static_cast<unsigned long long>(r.numFrames),
                       seconds);
        text += "  peak               " + level(r.input.peakDbfs, "dBFS") + "\n";
        text += "  loudness           " + loudnessText(r.input.loudness) +
                format(", range %.1f LU\n", r.input.loudness.rangeLu);
        text += "  true peak          " + level(r.input.loudness.truePeakDbtp, "dBTP") + "\n";
        return text;
    }
    text += r.inputPath + " -> " + r.outputPath + "\n";
    text += "  effect             " + r.effectName + " (" + r.uniqueId + "), latency " +
            std::to_string(r.latencyFrames) + " frames removed";
    // Set-up latency appears only when it differs from the latency removed, for example "latency
    // 64 frames removed (0 reported at set-up)".
    if (r.setUpLatency != r.latencyFrames)
        text += format(" (%u reported at set-up)", r.setUpLatency);
    text += "\n";
    text += format("  processing         blocks of %u frames, %s precision\n", r.blockFrames,
                   r.doublePrecision ? "double" : "single");
    text +=
        "  input              " + r.input.description +
        format(", %llu frames (%.2f s)\n", static_cast<unsigned long long>(r.numFrames), seconds);
    text += "  output             " + r.output.description + "\n";
    text += "  input peak         " + level(r.input.peakDbfs, "dBFS") + "\n";
    text += "  output peak        " + level(r.output.peakDbfs, "dBFS") + "\n";
    // Each measured figure is shown as an input -> output pair so the effect of processing reads
    // at a glance.
    text +=
        "  loudness           " + loudnessText(r.input.loudness) + " -> " +
        loudnessText(r.output.loudness) +
        format(", range %.1f LU -> %.1f LU\n", r.input.loudness.rangeLu, r.output.loudness.rangeLu);
    text += "  true peak          " + level(r.input.loudness.truePeakDbtp, "dBTP") + " -> " +
            level(r.output.loudness.truePeakDbtp, "dBTP") + "\n";
    text += format("  largest reduction  %.2f dB\n", r.largestReductionDb);
    text += format("  time               %.3f s, real-time factor %.1fx\n", r.seconds,
                   r.realTimeFactor);
    // The plot line appears only when a plot path was set.
    if (!r.plotPath.empty())
        text += "  plot               " + r.plotPath + "\n";
    return text;
}

std::string summaryLine(const FileOutcome& outcome) {
    const RenderResult& r = outcome.result;
    // A failure is checked first, so a failed outcome prints only its error whatever its result
    // holds. The analysis form then shows input figures, and the render form shows output true
    // peak and peak after the input -> output loudness.
    if (outcome.failed)
        return r.inputPath + ": failed: " + outcome.error;
    if (!r.rendered)
        return r.inputPath + ": " + loudnessText(r.input.loudness) + ", true peak " +
               level(r.input.loudness.truePeakDbtp, "dBTP") + ", peak " +
               level(r.input.peakDbfs, "dBFS");
    return r.inputPath + " -> " + r.outputPath + ": " + loudnessText(r.input.loudness) + " -> " +
           loudnessText(r.output.loudness) + ", true peak " +
           level(r.output.loudness.truePeakDbtp, "dBTP") + ", peak " +
           level(r.output.peakDbfs, "dBFS") +
           format(", largest reduction %.2f dB, %.2f s", r.largestReductionDb, r.seconds);
}

// Every file object carries input and status. A failed one adds only its error, while others add
// frames, rate, duration, input figures and warnings, and, when rendered, output, effect and
// timing figures as well.
std::string jsonText(const std::vector<FileOutcome>& outcomes) {
    std::string text = "{\n  \"program\": \"quenby-render\",\n  \"version\": " +
                       jsonString(quenby_build::kVersion) + ",\n  \"files\": [";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const FileOutcome& outcome = outcomes[i];
        const RenderResult& r = outcome.result;
        // A comma goes before every object but the first, so the array never ends in a trailing
        // comma. An empty list yields "files": [ followed directly by the closing bracket.
        text += i == 0 ? "\n    {" : ",\n    {";
        text += "\"input\": " + jsonString(r.inputPath);
        text += ", \"status\": " + std::string(outcome.failed ? "\"failed\"" : "\"ok\"");
        if (outcome.failed) {
            text += ", \"error\": " + jsonString(outcome.error) + "}";
            // Skips the frame, figure and warning keys, which a failed file does not have.
            continue;
        }
        if (r.rendered) {
            text += ", \"output\": " + jsonString(r.outputPath);
            if (!r.plotPath.empty())
                text += ", \"plot\": " + jsonString(r.plotPath);
            text += ", \"plugin\": " + jsonString(r.pluginPath);
            text += ", \"effect\": " + jsonString(r.effectName);
            text += ", \"uniqueId\": " + jsonString(r.uniqueId);
            text += ", \"latencyFrames\": " + std::to_string(r.latencyFrames);
            text += ", \"setUpLatencyFrames\": " + std::to_string(r.setUpLatency);
            text += ", \"blockFrames\": " + std::to_string(r.blockFrames);
            text +=
                ", \"precision\": " + std::string(r.doublePrecision ? "\"double\"" : "\"single\"");
        }
        text += ", \"frames\": " + std::to_string(r.numFrames);
        // %.0f writes the rate without decimals, so 48000.0 becomes 48000.
        text += ", \"sampleRate\": " + jsonNumber(r.sampleRate, "%.0f");
        text += ", \"durationSeconds\": " +
                jsonNumber(static_cast<double>(r.numFrames) / r.sampleRate, "%.6f");
        text += ",\n     \"inputFigures\": " + jsonStream(r.input);
        if (r.rendered) {
            text += ",\n     \"outputFigures\": " + jsonStream(r.output);
            text += ",\n     \"largestReductionDb\": " + jsonNumber(r.largestReductionDb, "%.4f");
            text += ", \"clippedSamples\": " + std::to_string(r.clippedSamples);
            text += ", \"seconds\": " + jsonNumber(r.seconds, "%.4f");
            text += ", \"realTimeFactor\": " + jsonNumber(r.realTimeFactor, "%.2f");
        }
        text += ", \"warnings\": [";
        // Warnings always form an array, written as [] when there are none.
        for (std::size_t w = 0; w < r.warnings.size(); ++w)
            text += (w == 0 ? "" : ", ") + jsonString(r.warnings[w]);
        text += "]}";
    }
    return text + "\n  ]\n}\n";
}

} // namespace render
