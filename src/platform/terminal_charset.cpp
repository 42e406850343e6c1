/*
 * Text crosses between UTF-8 and code page 437 here, one character at a time. Typed words are
 * decoded and looked up as glyph codes, and a single failure rejects the whole word; board text
 * goes the other way and never fails, because a code that cannot be shown becomes an escape.
 */
#include "platform/terminal_charset.hpp"

#include <cstdint>

#include "platform/cp437.hpp"

namespace veltra::platform {

namespace {

// The next character of a UTF-8 text; nullopt at a byte that does not start a well-formed
// character of at most three bytes (every glyph of the code page takes at most three).
std::optional<char32_t> NextUtf8(std::string_view& text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller must pass a non-empty text, as the first byte is read unchecked.
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
  if (length == 0 || length > text.size()) return std::nullopt;
  // The lead byte gives its low bits and each later byte adds six: C3h A9h starts as 3 and becomes
  // E9h.
  char32_t character = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : (lead & 0x0Fu);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (byte(i) & 0x3Fu);
  }
  // An over-long form would let one character hide behind another.
  if ((length == 2 && character < 0x80) || (length == 3 && character < 0x800)) return std::nullopt;
  // The view moves on only after a whole character has passed the checks.
  text.remove_prefix(length);
  return character;
}

std::string Utf8Of(char32_t character) {
  std::string bytes;
  if (character < 0x80) {
    bytes += static_cast<char>(character);
  } else if (character < 0x800) {
    bytes += static_cast<char>(0xC0 | (character >> 6));
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (character >> 12));
    bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  }
  return bytes;
}

void AppendEscape(std::string& shown, std::uint8_t code) {
  constexpr char kHex[] = "0123456789ABCDEF";
  shown += "\\x";
  shown += kHex[code >> 4];
  shown += kHex[code & 0x0F];
}

}  // namespace

std::optional<std::uint8_t> GlyphCode(char32_t glyph) {
  // Without this test the cast to 16 bits would turn 10041h into 41h, the letter A.
  if (glyph > 0xFFFF) return std::nullopt;
  auto character = static_cast<char16_t>(glyph);
  if (std::optional<std::uint8_t> code = cp437::FromUtf16(character)) return code;
  // The PC shows the control codes as glyphs too (01h as a smiling face, 7Fh as a house).
  for (unsigned code = 1; code < 0x20; ++code) {
    if (cp437::Utf16(static_cast<std::uint8_t>(code)) == character) {
      return static_cast<std::uint8_t>(code);
    }
  }
  if (cp437::Utf16(0x7F) == character) return std::uint8_t{0x7F};
  return std::nullopt;
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
  std::string codes;
  while (!utf8.empty()) {
    std::optional<char32_t> character = NextUtf8(utf8);
    if (!character) return std::nullopt;
    std::optional<std::uint8_t> code = GlyphCode(*character);
    if (!code) return std::nullopt;
    codes += static_cast<char>(*code);
  }
  return codes;
}

TerminalCharset Utf8Charset(bool typed_as_bytes) {
  return {Cp437FromUtf8, [](char32_t glyph) -> std::optional<std::string> { return Utf8Of(glyph); },
          typed_as_bytes};
}

std::string ShownBoardText(const TerminalCharset& charset, std::string_view board_text) {
  std::string shown;
  for (std::size_t i = 0; i < board_text.size(); ++i) {
    auto code = static_cast<std::uint8_t>(board_text[i]);
    // Text that already holds \x41 comes out as \x5Cx41, so it cannot be mistaken for an escape
    // made here.
    bool escape_like = code == '\\' && i + 1 < board_text.size() && board_text[i + 1] == 'x';
    if (code < 0x20 || code == 0x7F || escape_like) {
      AppendEscape(shown, code);
      continue;
    }
    // Codes from 20h to 7Eh are the same in ASCII and skip the character set; only those from 80h
    // up ask charset.show, which may have no answer.
    std::optional<std::string> glyph =
        code < 0x80 ? std::string(1, static_cast<char>(code)) : charset.show(cp437::Utf16(code));
    if (glyph) {
      shown += *glyph;
    } else {
      AppendEscape(shown, code);
    }
  }
  return shown;
}

}  // namespace veltra::platform
