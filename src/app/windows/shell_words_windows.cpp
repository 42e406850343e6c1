#include <string>

#include "app/shell_words.hpp"

namespace veltra {

std::optional<std::string> ShellWord(std::string_view word) {
  // cmd reads these as its own inside double quotes too (! where delayed expansion is on).
  if (word.find_first_of("%^&!") != std::string_view::npos) return std::nullopt;
  // Printable ASCII only: a line of the summary is read on any console code page.
  for (char c : word) {
    auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code >= 0x7F || c == '"') return std::nullopt;
  }
  if (!word.empty() && word.find_first_of(" \t()<>|,;=") == std::string_view::npos) {
    return std::string(word);
  }
  return "\"" + std::string(word) + "\"";
}

std::string_view UnpastableWordCaution() {
  return "it holds % ^ & or ! (cmd reads them as its own) or a character shown here as \\xHH";
}

}  // namespace veltra
