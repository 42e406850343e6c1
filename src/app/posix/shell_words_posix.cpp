#include <string>

#include "app/shell_words.hpp"

namespace veltra {

namespace {

constexpr std::string_view kPlain =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./,:=@%+-";

bool PrintableAscii(unsigned char code) {
  return code >= 0x20 && code < 0x7F;
}

// Bytes that are no printable ASCII, as sh makes them with printf: "$(printf '\011')". A
// command substitution drops the line breaks at its end, so a line break takes the byte after
// it into the same printf.
std::optional<std::string> PrintfGroup(std::string_view word, std::size_t& at) {
  std::string octal;
  bool line_break_last = false;
  while (at < word.size() &&
         (line_break_last || !PrintableAscii(static_cast<unsigned char>(word[at])))) {
    auto code = static_cast<unsigned char>(word[at++]);
    octal += '\\';
    octal += static_cast<char>('0' + (code >> 6));
    octal += static_cast<char>('0' + ((code >> 3) & 7));
    octal += static_cast<char>('0' + (code & 7));
    line_break_last = code == '\n';
  }
  if (line_break_last) return std::nullopt;
  return "\"$(printf '" + octal + "')\"";
}

}  // namespace

std::optional<std::string> ShellWord(std::string_view word) {
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted;
  bool open = false;
  for (std::size_t at = 0; at < word.size();) {
    auto code = static_cast<unsigned char>(word[at]);
    if (PrintableAscii(code) && code != '\'') {
      if (!open) quoted += '\'';
      open = true;
      quoted += word[at++];
      continue;
    }
    if (open) quoted += '\'';
    open = false;
    if (code == '\'') {
      quoted += "\\'";
      ++at;
    } else if (std::optional<std::string> group = PrintfGroup(word, at)) {
      quoted += *group;
    } else {
      return std::nullopt;
    }
  }
  if (open || quoted.empty()) quoted += open ? "'" : "''";
  return quoted;
}

std::string_view UnpastableWordCaution() {
  return "a line break ends a word in it, which no line pasted into sh gives back";
}

}  // namespace veltra
