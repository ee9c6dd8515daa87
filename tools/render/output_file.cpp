#include "tools/render/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

[[noreturn]] void failWriting(const std::string& path, int error) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

} // namespace

OutputFile::OutputFile(const std::string& targetPath)
    : targetPath_(targetPath) {
    struct stat target {};
    if (::stat(targetPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        failWriting(targetPath, EISDIR);
    std::string pattern = targetPath + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        failWriting(targetPath, errno);
    ::close(descriptor);
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.data(), 0666 & ~mask);
    temporaryPath_ = name.data();
}

OutputFile::~OutputFile() {
    if (!committed_)
        std::remove(temporaryPath_.c_str());
}

void OutputFile::commit() {
    if (std::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
        failWriting(targetPath_, errno);
    committed_ = true;
}

} // namespace render
