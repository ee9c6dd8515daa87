/*
 * Implements the file-system calls with POSIX functions, passing UTF-8 paths through unchanged.
 * reasonOf turns errno values into lower-case strerror texts. Temporary outputs are made with
 * mkstemp, given the permissions the umask allows, and swapped into place by rename. FileWriter
 * holds a raw descriptor and hands every byte straight to write(), so each failure keeps its own
 * errno reason.
 */
#include "tools/render/file_system.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render::files {

namespace {

// strerror texts begin with a capital ("No such file or directory"); only the first letter is
// lowered, to match the lower-case style of the other messages.
std::string reasonOf(int error) {
    std::string text = std::strerror(error);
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

PathCheck checkPath(const std::string& path) {
    PathCheck check;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // A missing path is not a failure: every flag stays false and failure stays empty, which
        // means the path names nothing.
        if (errno != ENOENT)
            check.failure = reasonOf(errno);
        return check;
    }
    check.exists = true;
    check.regular = S_ISREG(status.st_mode);
    check.folder = S_ISDIR(status.st_mode);
    // what is filled only for paths that are not regular files, so a regular file has an empty
    // what.
    if (!check.regular)
        check.what = kindOf(status.st_mode);
    return check;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // False when either stat fails, so a path that does not exist yet never matches anything.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string followLinks(const std::string& path) {
    std::string current = path;
    // After 40 links in a row, the path counts as a loop.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        // Stops at the first path that is not a link or cannot be examined. For a dangling link,
        // that is the target it names.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::vector<char> link(PATH_MAX + 1);
        // readlink writes no terminating zero; length gives the text's size.
        const ssize_t length = ::readlink(current.c_str(), link.data(), PATH_MAX);
        if (length < 0)
            return current;
        std::string target(link.data(), static_cast<std::size_t>(length));
        // A relative target is read from the link's folder: link "out/a.wav" pointing to "b.wav"
        // becomes "out/b.wav". A link path with no '/' keeps the target as it is.
        if (target.empty() || target[0] != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    throw std::runtime_error(path + ": too many levels of symbolic links");
}

std::string createTemporaryBeside(const std::string& path) {
    std::string pattern = path + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp fills in the six X's and creates the file exclusively, so concurrent callers never
    // share a name. The lines after it replace mkstemp's private mode with 0666 minus the umask
    // (umask 022 gives 0644). The umask can only be read by setting it, so it is put straight
    // back.
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        throw std::runtime_error(reasonOf(errno));
    ::close(descriptor);
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.data(), 0666 & ~mask);
    return name.data();
}

std::string replaceFile(const std::string& from, const std::string& to) {
    // rename replaces an existing `to` in one step when both paths are on the same file system.
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::string() : reasonOf(errno);
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool makeFolder(const std::string& path) {
    // EEXIST counts as success, whatever kind of entry already has the name.
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string programFolder() {
    char path[PATH_MAX];
    // One byte is kept spare because readlink adds no zero. The folder is everything before the
    // last '/'.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

const char* libraryExtension() {
    return ".so";
}

bool isSeparator(char c) {
    return c == '/';
}

// ---- FileWriter ----------------------------------------------------------------------------

FileWriter::FileWriter(const std::string& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)) {
    if (handle_ < 0)
        failure_ = reasonOf(errno);
}

FileWriter::~FileWriter() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

bool FileWriter::isOpen() const {
    return handle_ >= 0;
}

bool FileWriter::close() {
    const int descriptor = static_cast<int>(handle_);
    // Marked closed before close() runs, so the destructor never closes the descriptor a second
    // time, even when close fails.
    handle_ = -1;
    if (descriptor < 0 || ::close(descriptor) != 0) {
        if (descriptor >= 0)
            failure_ = reasonOf(errno);
        return false;
    }
    return true;
}

std::streamsize FileWriter::xsputn(const char* data, std::streamsize count) {
    if (!isOpen())
        return 0; // failure() keeps why it did not open
    std::streamsize done = 0;
    while (done < count) {
        const ssize_t wrote =
            ::write(static_cast<int>(handle_), data + done, static_cast<std::size_t>(count - done));
        // A write interrupted by a signal is retried.
        if (wrote < 0 && errno == EINTR)
            continue;
        // A zero-byte write is reported with ENOSPC's text. The bytes written so far are returned,
        // so the stream sees a short write.
        if (wrote <= 0) {
            failure_ = reasonOf(wrote < 0 ? errno : ENOSPC);
            break;
        }
        done += wrote;
    }
    return done;
}

FileWriter::pos_type FileWriter::seekoff(off_type offset, std::ios_base::seekdir direction,
                                         std::ios_base::openmode) {
    if (!isOpen())
        return pos_type(off_type(-1));
    const int whence = direction == std::ios_base::beg   ? SEEK_SET
                       : direction == std::ios_base::cur ? SEEK_CUR
                                                         : SEEK_END;
    // lseek returns the new offset from the file's start, and that becomes the stream position.
    const off_t position = ::lseek(static_cast<int>(handle_), offset, whence);
    if (position < 0) {
        failure_ = reasonOf(errno);
        return pos_type(off_type(-1));
    }
    return pos_type(position);
}

} // namespace render::files
