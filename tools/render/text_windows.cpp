/*
 * Converts between UTF-8 strings and the UTF-16 wide strings of the Windows API, and turns
 * GetLastError codes into short lower-case phrases. Each conversion calls the API twice: first
 * with no buffer to learn the length, then again to fill a string of exactly that size.
 * systemReason relies on utf8Text for the system's own messages.
 */
#include "tools/render/text_windows.h"

namespace render {

std::wstring widePath(const std::string& utf8) {
    // Empty input returns at once, since the API treats a zero-length input as an error rather
    // than an empty result.
    if (utf8.empty())
        return std::wstring();
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string utf8Text(const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
    return text;
}

std::string systemReason(DWORD error) {
    // Common codes get fixed wording. Any other code falls through to the system's message.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "no such file or directory";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "no space left on device";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "the file is in use by another program";
    case ERROR_INVALID_NAME:
        return "the name is not a valid file name";
    default:
        break;
    }
    // FormatMessageW allocates the buffer itself, which is why it is released with LocalFree after
    // the copy.
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = length != 0 ? utf8Text(std::wstring(message, length)) : std::string();
    LocalFree(message);
    // Trailing line breaks, spaces and full stops are stripped, so "The device is not ready.\r\n"
    // becomes "the device is not ready".
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        return "system error " + std::to_string(error);
    // Only an ASCII capital in the first character is lowered.
    if (text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace render
