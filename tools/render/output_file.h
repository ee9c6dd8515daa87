// An output file that appears only when it is complete: everything is written to
// a temporary file beside the target, which commit() puts in the target's place
// in one step (rename; MoveFileExW on Windows).
// Destroying an uncommitted OutputFile removes the temporary file, so a failed
// run never leaves a truncated output behind, and the file is registered with
// the signal handlers (cleanup.h) so that a stopped run does not either.
// Non-copyable.
//
// The target is checked before anything is written: a symbolic link is followed
// to the file it names (the link stays, its target gets the output); a target
// that exists and is not a regular file (a device, a pipe, a folder) is refused,
// and so is one that is the same file as any of the files it must not replace
// (the inputs), however the paths are spelled.
#pragma once

#include "tools/render/cleanup.h"

#include <memory>
#include <string>
#include <vector>

namespace render {

class OutputFile {
public:
    // Creates the temporary file; throws std::runtime_error ("cannot write
    // TARGET: reason") when the target is refused or its folder does not take it.
    explicit OutputFile(const std::string& targetPath,
                        const std::vector<std::string>& protectedPaths = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write now.
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The path as given, for messages.
    const std::string& targetPath() const { return targetPath_; }
    // The file that commit() replaces (the end of any symbolic links).
    const std::string& resolvedPath() const { return resolvedPath_; }
    // Renames the temporary file onto the target; throws when that fails.
    void commit();

private:
    std::string targetPath_;
    std::string resolvedPath_;
    std::string temporaryPath_;
    std::unique_ptr<cleanup::TemporaryFile> registration_;
    bool committed_ = false;
};

} // namespace render
