// ASCII letters as DOS names and the PC keyboard know them, whatever the host's locale: only
// a-z and A-Z are letters, and case changes nothing else.
#pragma once

#include <string>
#include <string_view>

namespace veltra::ascii {

constexpr bool IsLower(long c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool IsUpper(long c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool IsLetter(long c) {
  return IsLower(c) || IsUpper(c);
}

constexpr char ToUpper(char c) {
  return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpper(c);
  return result;
}

}  // namespace veltra::ascii
