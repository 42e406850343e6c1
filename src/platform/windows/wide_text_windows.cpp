/*
 * Converts one unit at a time, so both directions keep the length; only DosFromWide can lose a
 * character.
 */
#include "platform/windows/wide_text_windows.hpp"

#include "platform/cp437.hpp"

namespace veltra::platform {

std::wstring WideFromDos(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char byte : bytes) {
    // A char may be signed: without the cast, byte 80h could be negative and pass for ASCII.
    auto code = static_cast<std::uint8_t>(byte);
    wide.push_back(code < 0x80 ? static_cast<wchar_t>(code)
                               : static_cast<wchar_t>(cp437::Utf16(code)));
  }
  return wide;
}

std::string DosFromWide(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (wchar_t character : wide) {
    std::optional<std::uint8_t> code = cp437::FromUtf16(static_cast<char16_t>(character));
    bytes.push_back(code ? static_cast<char>(*code) : '?');
  }
  return bytes;
}

}  // namespace veltra::platform
