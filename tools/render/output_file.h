// An output file that appears only when it is complete: everything is written to
// a temporary file beside the target, which commit() renames onto the target.
// Destroying an uncommitted OutputFile removes the temporary file, so a failed
// run never leaves a truncated output behind. Non-copyable.
#pragma once

#include <string>

namespace render {

class OutputFile {
public:
    // Creates the temporary file; throws std::runtime_error ("cannot write
    // TARGET: reason") when the target's folder does not take it.
    explicit OutputFile(const std::string& targetPath);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write now.
    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& targetPath() const { return targetPath_; }
    // Renames the temporary file onto the target; throws when that fails.
    void commit();

private:
    std::string targetPath_;
    std::string temporaryPath_;
    bool committed_ = false;
};

} // namespace render
