#include "tools/render/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

[[noreturn]] void failWriting(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// What a file that is not a regular file is, in words.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISCHR(mode))
        return "is a character device, not a regular file";
    if (S_ISBLK(mode))
        return "is a block device, not a regular file";
    if (S_ISFIFO(mode))
        return "is a named pipe, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

} // namespace

std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), link.data(), PATH_MAX);
        if (length < 0)
            return current;
        std::string target(link.data(), static_cast<std::size_t>(length));
        if (target.empty() || target[0] != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    throw std::runtime_error(path + ": too many levels of symbolic links");
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OutputFile::OutputFile(const std::string& targetPath,
                       const std::vector<std::string>& protectedPaths)
    : targetPath_(targetPath) {
    try {
        resolvedPath_ = followLinks(targetPath);
    } catch (const std::runtime_error&) {
        failWriting(targetPath, "too many levels of symbolic links");
    }
    struct stat target {};
    if (::stat(resolvedPath_.c_str(), &target) == 0) {
        if (!S_ISREG(target.st_mode))
            failWriting(targetPath, "it " + kindOf(target.st_mode));
        for (const std::string& input : protectedPaths)
            if (sameFile(resolvedPath_, input))
                failWriting(targetPath, "it is the input file " + input);
    }
    std::string pattern = resolvedPath_ + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        failWriting(targetPath, lowerFirst(std::strerror(errno)));
    temporaryPath_ = name.data();
    try {
        registration_ = std::make_unique<cleanup::TemporaryFile>(temporaryPath_);
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporaryPath_.c_str());
        throw;
    }
    ::close(descriptor);
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.data(), 0666 & ~mask);
}

OutputFile::~OutputFile() {
    if (!committed_)
        std::remove(temporaryPath_.c_str());
}

void OutputFile::commit() {
    if (std::rename(temporaryPath_.c_str(), resolvedPath_.c_str()) != 0)
        failWriting(targetPath_, lowerFirst(std::strerror(errno)));
    committed_ = true;
    registration_.reset();
}

} // namespace render
