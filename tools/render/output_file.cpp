/*
 * Writes an output through a temporary file beside the resolved target. The constructor checks the
 * target, then creates and registers the temporary. commit() renames the temporary into place, and
 * the destructor removes it unless commit() succeeded.
 */
#include "tools/render/output_file.h"

#include "tools/render/file_system.h"

#include <stdexcept>

namespace render {

namespace {

[[noreturn]] void failWriting(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

} // namespace

OutputFile::OutputFile(const std::string& targetPath,
                       const std::vector<std::string>& protectedPaths)
    : targetPath_(targetPath) {
    // A link loop comes out of followLinks as std::runtime_error, and it is reported against the
    // path as given.
    try {
        resolvedPath_ = files::followLinks(targetPath);
    } catch (const std::runtime_error&) {
        failWriting(targetPath, "too many levels of symbolic links");
    }
    const files::PathCheck target = files::checkPath(resolvedPath_);
    if (target.exists) {
        if (!target.regular)
            failWriting(targetPath, "it " + target.what);
        for (const std::string& input : protectedPaths)
            if (files::sameFile(resolvedPath_, input))
                failWriting(targetPath, "it is the input file " + input);
    }
    try {
        temporaryPath_ = files::createTemporaryBeside(resolvedPath_);
    } catch (const std::runtime_error& error) {
        failWriting(targetPath, error.what());
    }
    // A throwing constructor gets no destructor call, so a failed registration has to remove the
    // temporary file here.
    try {
        registration_ = std::make_unique<cleanup::TemporaryFile>(temporaryPath_);
    } catch (...) {
        files::removeFile(temporaryPath_);
        throw;
    }
}

OutputFile::~OutputFile() {
    if (!committed_)
        files::removeFile(temporaryPath_);
}

void OutputFile::commit() {
    const std::string reason = files::replaceFile(temporaryPath_, resolvedPath_);
    if (!reason.empty())
        failWriting(targetPath_, reason);
    // This is set only after the rename succeeded, so after a failed commit the destructor still
    // removes the temporary file.
    committed_ = true;
    registration_.reset();
}

} // namespace render
