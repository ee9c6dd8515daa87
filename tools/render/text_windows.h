// Text between the renderer (UTF-8) and the Windows API (UTF-16), and the
// system's error codes in words. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace render {

// A UTF-8 path or text as UTF-16 for the wide-character API.
std::wstring widePath(const std::string& utf8);

// UTF-16 from the API as UTF-8.
std::string utf8Text(const std::wstring& wide);

// An error code of GetLastError() in words, lower case, without the full stop:
// the common ones as the Linux renderer words them ("no such file or
// directory", "permission denied", "no space left on device"), others as the
// system's message.
std::string systemReason(DWORD error);

} // namespace render
