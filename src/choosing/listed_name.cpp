#include "choosing/listed_name.hpp"

namespace veltra {

namespace {

// The bytes a list item may not hold as themselves: the quote marks the field's ends, the
// comma separates the items of --levels and --protocols.
constexpr std::string_view kEscapedHere = "\",";

std::string Escape(unsigned char code) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[code >> 4] + kHex[code & 0x0F];
}

std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return std::nullopt;
}

// The code of a \xHH at the start of `text`.
std::optional<char> EscapeAt(std::string_view text) {
  if (text.size() < 4 || text[0] != '\\' || text[1] != 'x') return std::nullopt;
  std::optional<unsigned> high = HexDigit(text[2]);
  std::optional<unsigned> low = HexDigit(text[3]);
  if (!high || !low) return std::nullopt;
  return static_cast<char>(*high * 16 + *low);
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ListedName(const platform::TerminalCharset& charset, std::string_view board_text) {
  std::string shown;
  for (std::string_view rest = board_text; !rest.empty();) {
    std::size_t cut = rest.find_first_of(kEscapedHere);
    shown += platform::ShownBoardText(charset, rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    shown += Escape(static_cast<unsigned char>(rest[cut]));
    rest.remove_prefix(cut + 1);
  }
  bool quoted = board_text.empty() || board_text.find(' ') != std::string_view::npos;
  return quoted ? "\"" + shown + "\"" : shown;
}

std::optional<std::string> ReadListedName(const platform::TerminalCharset& charset,
                                          std::string_view typed) {
  std::string_view text = TrimBlanks(typed);
  bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  if (quoted) text = text.substr(1, text.size() - 2);
  std::string board_text;
  bool escaped = false;
  std::string literal;
  auto take_literal = [&]() -> bool {
    if (literal.empty()) return true;
    std::optional<std::string> codes = charset.read(literal);
    literal.clear();
    if (!codes) return false;
    board_text += *codes;
    return true;
  };
  while (!text.empty()) {
    if (std::optional<char> code = EscapeAt(text)) {
      if (!take_literal()) return std::nullopt;
      board_text += *code;
      escaped = true;
      text.remove_prefix(4);
    } else {
      literal += text.front();
      text.remove_prefix(1);
    }
  }
  if (!take_literal() || (!quoted && !escaped)) return std::nullopt;
  return board_text;
}

}  // namespace veltra
