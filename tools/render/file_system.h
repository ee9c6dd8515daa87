// The renderer's calls into the file system, one source per system
// (file_system_linux.cpp, file_system_windows.cpp). Paths are UTF-8 everywhere;
// on Windows they reach the wide-character API, so any file name works, and
// both '/' and '\' separate folders there.
//
// Failures are told in words for users ("no such file", "permission denied",
// "no space left on device"), lower case, without the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>

namespace render::files {

// What a path names, following symbolic links.
struct PathCheck {
    bool exists = false;
    bool regular = false; // a regular file
    bool folder = false;
    // For anything but a regular file: "is a folder", "is a named pipe, not a
    // regular file", ...
    std::string what;
    // Why the path could not be examined; empty when it names nothing.
    std::string failure;
};
PathCheck checkPath(const std::string& path);

// True when both paths name the same existing file, however they are spelled
// (Linux: device and inode; Windows: volume serial number and file index).
bool sameFile(const std::string& a, const std::string& b);

// The file a path names after following every symbolic link, or the path
// itself when it names nothing yet. Throws std::runtime_error for a loop.
std::string followLinks(const std::string& path);

// Creates a new, empty file `path`.partial-XXXXXX beside `path` with the usual
// permissions and returns its name. Throws std::runtime_error(reason).
std::string createTemporaryBeside(const std::string& path);

// Puts `from` in the place of `to` in one step (replacing a file there).
// Empty on success, else the reason.
std::string replaceFile(const std::string& from, const std::string& to);

// Removes a file; false when it cannot.
bool removeFile(const std::string& path);

// Creates a folder unless it exists; false when it cannot.
bool makeFolder(const std::string& path);

// The folder of the running program, or empty.
std::string programFolder();

// The file name extension of a loadable library: ".so" on Linux, ".dll" on Windows.
const char* libraryExtension();

// True for a character that separates folders in a path.
bool isSeparator(char c);

// The last part of a path: "b.wav" for "a/b.wav".
inline std::string baseName(const std::string& path) {
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return path.substr(start);
}

// A file opened for reading, in binary. Opening may fail: check the stream.
inline std::ifstream openForReading(const std::string& path) {
    return std::ifstream(std::filesystem::u8path(path), std::ios::binary);
}

// Writes an existing file from its start (truncating it), unbuffered: each
// write reaches the system at once, so a failure is seen with its reason.
// Seekable. Non-copyable; closed on destruction.
class FileWriter : public std::streambuf {
public:
    explicit FileWriter(const std::string& path);
    ~FileWriter() override;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool isOpen() const;
    // Closes the file; false when that fails.
    bool close();
    // Why the last failed operation failed; empty when none did.
    const std::string& failure() const { return failure_; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override {
        return seekoff(off_type(position), std::ios_base::beg, mode);
    }

private:
    intptr_t handle_;
    std::string failure_;
};

} // namespace render::files
