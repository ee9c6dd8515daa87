/*
 * Implements the same calls on the wide-character Win32 API: widePath converts each UTF-8 path and
 * systemReason turns each error code into words. Paths are examined through handles opened with no
 * access and full sharing, so files that other programs hold open can still be checked. Temporary
 * names mix the clock, the process id and a counter, and are created with CREATE_NEW, which fails
 * on a collision and leads to a new try. FileWriter keeps a HANDLE in its intptr_t, writes
 * straight through WriteFile, and shares the file for deleting.
 */
#include "tools/render/file_system.h"

#include "tools/render/text_windows.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace render::files {

namespace {

// A handle closed on destruction.
class Handle {
public:
    // Takes ownership of the handle; INVALID_HANDLE_VALUE, which CreateFileW returns on failure,
    // means there is none to close.
    explicit Handle(HANDLE handle)
        : handle_(handle) {}
    ~Handle() {
        if (valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Opens what a path names only to look at it: no access to its contents, any
// sharing, folders too, following symbolic links.
HANDLE openToExamine(const std::string& path) {
    // Access 0 asks only for metadata; CreateFileW needs FILE_FLAG_BACKUP_SEMANTICS to open a
    // folder.
    return CreateFileW(widePath(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Errors that mean the path names nothing, as ENOENT does on Linux; a malformed name and an
// unreachable network path count too.
bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

} // namespace

PathCheck checkPath(const std::string& path) {
    PathCheck check;
    const Handle file(openToExamine(path));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (!isMissing(error))
            check.failure = systemReason(error);
        return check;
    }
    check.exists = true;
    // GetFileType picks out devices and pipes before any attributes are asked for; only disk
    // objects go on.
    switch (GetFileType(file.get())) {
    case FILE_TYPE_CHAR:
        check.what = "is a device, not a regular file";
        return check;
    case FILE_TYPE_PIPE:
        check.what = "is a named pipe, not a regular file";
        return check;
    case FILE_TYPE_DISK:
        break;
    default:
        check.what = "is not a regular file";
        return check;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        check.what = "is not a regular file";
        return check;
    }
    check.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Anything on disk that is not a folder counts as a regular file.
    check.regular = !check.folder;
    if (check.folder)
        check.what = "is a folder";
    return check;
}

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    const Handle fileA(openToExamine(a));
    const Handle fileB(openToExamine(b));
    // && stops at the first failed open or lookup and gives false. The volume serial number plus
    // the 64-bit file index identify a file, as device and inode do on Linux.
    return fileA.valid() && fileB.valid() && GetFileInformationByHandle(fileA.get(), &first) &&
           GetFileInformationByHandle(fileB.get(), &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

std::string followLinks(const std::string& path) {
    // Only reparse points are followed; any other path, or one whose attributes cannot be read, is
    // returned as given.
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    const Handle file(openToExamine(path));
    if (!file.valid()) {
        // A cycle of reparse points is reported as ERROR_CANT_RESOLVE_FILENAME and becomes an
        // error message.
        if (GetLastError() == ERROR_CANT_RESOLVE_FILENAME)
            throw std::runtime_error(path + ": too many levels of symbolic links");
        return path; // a link to nothing: the output is written in its place
    }
    // 32768 wide characters holds the longest path the extended-length syntax allows.
    std::vector<wchar_t> name(32768);
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // Zero means failure, and a result at or above the buffer size is the size that would be
    // needed; in both cases the path is kept as given.
    if (length == 0 || length >= name.size())
        return path;
    // The UNC form loses its 8-character "\\?\UNC\" prefix and gets "\\" back:
    // "\\?\UNC\server\share\f" becomes "\\server\share\f".
    std::wstring target(name.data(), length);
    // "\\?\C:\folder\file" and "\\?\UNC\server\share\file" as the usual spellings.
    if (target.rfind(L"\\\\?\\UNC\\", 0) == 0)
        target = L"\\\\" + target.substr(8);
    else if (target.rfind(L"\\\\?\\", 0) == 0)
        target = target.substr(4);
    return utf8Text(target);
}

std::string createTemporaryBeside(const std::string& path) {
    // Shared by all threads: every attempt increments it, so attempts within one clock tick still
    // differ.
    static std::atomic<uint64_t> counter{0};
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Six letters that differ between processes, threads and attempts.
        uint64_t bits = GetTickCount64() ^ (uint64_t{GetCurrentProcessId()} << 32) ^
                        (++counter * 0x9E3779B97F4A7C15ull);
        // Shifts and a multiply stir the bits, so neighbouring inputs give unlike names.
        bits ^= bits >> 31;
        bits *= 0xBF58476D1CE4E5B9ull;
        bits ^= bits >> 29;
        std::string name = path + ".partial-";
        // Six base-62 digits taken from the low end: bits % 62 picks a letter and bits /= 62 moves
        // on. For example, bits 63 give "BBAAAA".
        for (int i = 0; i < 6; ++i, bits /= 62)
            name += kLetters[bits % 62];
        const HANDLE file =
            CreateFileW(widePath(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return name;
        }
        const DWORD error = GetLastError();
        // Only a name collision is retried; any other failure ends at once with its reason, and
        // 100 collisions end with the message below.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw std::runtime_error(systemReason(error));
    }
    throw std::runtime_error("no free name for a temporary file");
}

std::string replaceFile(const std::string& from, const std::string& to) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite a file already at `to`.
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return "";
    return systemReason(GetLastError());
}

bool removeFile(const std::string& path) {
    return DeleteFileW(widePath(path).c_str()) != 0;
}

bool makeFolder(const std::string& path) {
    // An existing entry of any kind counts as success.
    return CreateDirectoryW(widePath(path).c_str(), nullptr) != 0 ||
           GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string programFolder() {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // GetModuleFileNameW returns the full buffer size when the name was cut short, so that counts
    // as no answer.
    if (length == 0 || length >= name.size())
        return "";
    const std::string program = utf8Text(std::wstring(name.data(), length));
    const auto separator = program.find_last_of("\\/");
    // A name without a separator gives an empty folder, the same as a failed lookup.
    return separator == std::string::npos ? "" : program.substr(0, separator);
}

const char* libraryExtension() {
    return ".dll";
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// ---- FileWriter ----------------------------------------------------------------------------
// Shared for deleting: the stop and crash handlers remove the file while a
// render may still hold it open (it goes when the process ends).

FileWriter::FileWriter(const std::string& path)
    : handle_(reinterpret_cast<intptr_t>(
          CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    // TRUNCATE_EXISTING empties an existing file and fails when there is none; the reason is kept
    // for failure().
    if (!isOpen())
        failure_ = systemReason(GetLastError());
}

FileWriter::~FileWriter() {
    if (isOpen())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool FileWriter::isOpen() const {
    return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

bool FileWriter::close() {
    if (!isOpen())
        return false;
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    // Marked closed first, so neither a later close nor the destructor touches the old handle,
    // even when CloseHandle fails.
    handle_ = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    if (!CloseHandle(file)) {
        failure_ = systemReason(GetLastError());
        return false;
    }
    return true;
}

std::streamsize FileWriter::xsputn(const char* data, std::streamsize count) {
    if (!isOpen())
        return 0; // failure() keeps why it did not open
    std::streamsize done = 0;
    while (done < count) {
        // WriteFile takes a 32-bit count, so a write is split into chunks of at most 1 << 30
        // bytes: a 3 GiB buffer takes three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::streamsize>(count - done, 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data + done, chunk, &wrote, nullptr)) {
            failure_ = systemReason(GetLastError());
            break;
        }
        // A zero-byte write is reported as a full disk, and the loop ends with the short count.
        if (wrote == 0) {
            failure_ = systemReason(ERROR_DISK_FULL);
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
    const DWORD method = direction == std::ios_base::beg   ? FILE_BEGIN
                         : direction == std::ios_base::cur ? FILE_CURRENT
                                                           : FILE_END;
    LARGE_INTEGER distance{}, position{};
    // The 64-bit offset goes through LARGE_INTEGER; position receives the new offset from the
    // file's start.
    distance.QuadPart = offset;
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), distance, &position, method)) {
        failure_ = systemReason(GetLastError());
        return pos_type(off_type(-1));
    }
    return pos_type(position.QuadPart);
}

} // namespace render::files
