#include "runtime/printable.hpp"

namespace veltra {

std::string Printable(std::string_view argument) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    char c = argument[i];
    auto code = static_cast<unsigned char>(c);
    // A backslash stays (Windows paths are full of them) unless an x follows it, where it
    // would read as the start of an escape.
    bool escape_like = c == '\\' && i + 1 < argument.size() && argument[i + 1] == 'x';
    if (code >= 0x20 && code < 0x7F && !escape_like) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[code >> 4];
      shown += kHex[code & 0x0F];
    }
  }
  return shown;
}

}  // namespace veltra
