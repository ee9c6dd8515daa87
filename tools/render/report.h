// What quenby-render tells its user: the summary of one render or analysis, the
// one-line form for batches, warnings, and every figure as JSON.
#pragma once

#include "tools/render/render.h"

#include <cstdio>
#include <string>
#include <vector>

namespace render {

// The outcome of one file: its result, or the reason it failed.
struct FileOutcome {
    RenderResult result;
    bool failed = false;
    bool usageError = false;
    std::string error;
};

// The summary block of one render or analysis.
std::string summaryText(const RenderResult& result);
// One line: "IN -> OUT: figures" or "IN: failed: reason".
std::string summaryLine(const FileOutcome& outcome);
// The JSON document of a run: {"program", "version", "files": [...]}.
std::string jsonText(const std::vector<FileOutcome>& outcomes);

} // namespace render
