// quenby-render: renders audio files through VST 2.4 effect plug-ins offline,
// measures them and writes the built-in demo material. See usageText() in
// options.cpp for the command line and the exit status.
#include "tools/render/batch.h"
#include "tools/render/cleanup.h"
#include "tools/render/console.h"
#include "tools/render/demo_signal.h"
#include "tools/render/file_system.h"
#include "tools/render/options.h"
#include "tools/render/output_file.h"
#include "tools/render/report.h"

#include "quenby_plugins.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

void warn(const std::string& subject, const std::string& text) {
    std::fprintf(stderr, "quenby-render: warning: %s: %s\n", subject.c_str(), text.c_str());
}

// Writes the JSON document to its file (complete or not at all) or stdout.
void writeJson(const render::Options& options, const std::vector<render::FileOutcome>& outcomes) {
    // The whole text is built before anything is opened, so a failure while building it writes
    // nothing.
    const std::string text = render::jsonText(outcomes);
    if (options.jsonPath == "-") {
        std::fputs(text.c_str(), stdout);
        return;
    }
    // The text goes to the OutputFile's temporary path, and commit runs only after every byte was
    // written and the writer closed; any failure throws before commit.
    render::OutputFile file(options.jsonPath, options.inputs);
    render::files::FileWriter out(file.temporaryPath());
    const auto length = static_cast<std::streamsize>(text.size());
    if (out.sputn(text.data(), length) != length || !out.close())
        throw std::runtime_error("cannot write " + options.jsonPath + ": " + out.failure());
    file.commit();
}

int runFiles(const render::Options& options) {
    // With the JSON on stdout, the summaries move to stderr.
    FILE* summaries = options.jsonPath == "-" ? stderr : stdout;
    // Batches and runs with several inputs print one summary line per file; a single file gets the
    // full summary text, or its error on stderr.
    const bool oneLine = options.isBatch() || options.inputs.size() > 1;
    std::vector<render::FileOutcome> refused;
    // Files that plannedJobs refuses come back in refused and are never run. They are printed
    // after the jobs and appended to outcomes, so the JSON and the exit status include them.
    const std::vector<render::FileJob> jobs = render::plannedJobs(options, refused);
    std::vector<render::FileOutcome> outcomes =
        render::runJobs(options, jobs, [&](const render::FileOutcome& outcome) {
            if (oneLine) {
                std::fprintf(summaries, "%s\n", render::summaryLine(outcome).c_str());
            } else if (outcome.failed) {
                std::fprintf(stderr, "quenby-render: %s%s\n", outcome.error.c_str(),
                             outcome.usageError ? " (see --help)" : "");
            } else {
                std::fputs(render::summaryText(outcome.result).c_str(), summaries);
            }
            for (const std::string& warning : outcome.result.warnings)
                warn(outcome.result.inputPath, warning);
            std::fflush(summaries);
        });
    for (const render::FileOutcome& outcome : refused)
        std::fprintf(summaries, "%s\n", render::summaryLine(outcome).c_str());
    outcomes.insert(outcomes.end(), refused.begin(), refused.end());
    if (!options.jsonPath.empty())
        writeJson(options, outcomes);
    // A usage error sets kExitUsage; any other failure raises the status to at least kExitFailed
    // through max, so that failure does not lower a larger status set before it.
    int status = render::kExitSuccess;
    for (const render::FileOutcome& outcome : outcomes)
        if (outcome.failed)
            status =
                outcome.usageError ? render::kExitUsage : std::max(status, render::kExitFailed);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Installed before parsing, so the handlers are already in place whichever mode runs.
    render::cleanup::installHandlers();
    try {
        // parseOptions wants C strings, so pointers borrows from arguments, which must stay alive
        // until parsing is done.
        const std::vector<std::string> arguments = console::start(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments)
            pointers.push_back(argument.c_str());
        const render::Options options =
            render::parseOptions(static_cast<int>(pointers.size()), pointers.data());
        // Notes from parsing, such as a level moved to its nearest step, go to stderr before any
        // mode runs, so they do not mix with JSON sent to stdout.
        for (const std::string& note : options.notes)
            std::fprintf(stderr, "quenby-render: note: %s\n", note.c_str());
        switch (options.mode) {
        case render::Mode::Help:
            std::fputs(render::usageText(), stdout);
            return render::kExitSuccess;
        case render::Mode::Version:
            std::printf("quenby-render %s\n", quenby_build::kVersion);
            return render::kExitSuccess;
        case render::Mode::GenerateDemo:
            render::writeDemoFile(options.outputPath, options.demoSeconds);
            std::printf("wrote %s (%.2f s of demo material)\n", options.outputPath.c_str(),
                        options.demoSeconds);
            return render::kExitSuccess;
        case render::Mode::Render:
        case render::Mode::Analyze:
            return runFiles(options);
        }
    } catch (const render::UsageError& error) {
        std::fprintf(stderr, "quenby-render: %s (see --help)\n", error.what());
        return render::kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quenby-render: %s\n", error.what());
        return render::kExitFailed;
    }
    // Reached only if options.mode holds a value the switch does not list.
    return render::kExitFailed;
}
