// Runs the renders (or analyses) of one command line: each file on one of N
// worker threads, each with its own plug-in instance, so a file's result never
// depends on how many run at once. A failing file does not stop the others.
// Outcomes are handed to `done` in the order of the inputs, on the calling
// thread, which also draws the progress bar.
#pragma once

#include "tools/render/report.h"

#include <functional>
#include <vector>

namespace render {

// The jobs of a command line: one render, or one per input into the output
// folder (named after the input: .flac for FLAC inputs, else .wav; plots into
// the --plot folder as .png). Inputs whose output name another input already
// takes are given no job: their outcome says so.
std::vector<FileJob> plannedJobs(const Options& options, std::vector<FileOutcome>& refused);

std::vector<FileOutcome> runJobs(const Options& options, const std::vector<FileJob>& jobs,
                                 const std::function<void(const FileOutcome&)>& done);

} // namespace render
