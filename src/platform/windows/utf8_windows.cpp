/*
 * Converts text between UTF-8 and UTF-16, calling the system twice each way: once to measure the
 * result, once to fill a string of that size.
 */
#include "platform/windows/utf8_windows.hpp"

#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

std::wstring WideFromUtf8(std::string_view utf8) {
  // The system call refuses a length of zero.
  if (utf8.empty()) return {};
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // No terminator is counted, as the length was given: bytes C3 A9 make one unit.
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  // With CP_UTF8 the last two arguments must be null, or the call fails.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

}  // namespace veltra::platform
