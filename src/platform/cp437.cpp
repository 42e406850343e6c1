/*
 * One table of UTF-8 strings, indexed by the code, serves both directions. Utf8 reads it directly,
 * while Utf16 and FromUtf16 use a UTF-16 copy that is decoded from it once, at the first call that
 * needs it.
 */
#include "platform/cp437.hpp"

#include <array>

namespace veltra::platform::cp437 {

namespace {

// The position is the code, so an entry left out would shift those after it and leave an empty
// string at the end, which Decoded cannot take.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  "►",  "◄", "↕",
    "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",  "$", "%",
    "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5",  "6",  "7", "8",
    "9", ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F", "G", "H",  "I",  "J", "K",
    "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[",  "\\", "]", "^",
    "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",  "o",  "p", "q",
    "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂", "Ç", "ü",  "é",  "â", "ä",
    "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö",  "ò",  "û", "ù",
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",  "¿",  "⌐", "¬",
    "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║",  "╗",  "╝", "╜",
    "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═",  "╬",  "╧", "╨",
    "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α",  "ß",  "Γ", "π",
    "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±", "≥", "≤",  "⌠",  "⌡", "÷",
    "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// The code point of a glyph of the table, which holds UTF-8 of one to three bytes.
char16_t Decoded(std::string_view utf8) {
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(utf8[i]));
  };
  if (utf8.size() == 1) return static_cast<char16_t>(byte(0));
  if (utf8.size() == 2) return static_cast<char16_t>(((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu));
  // The masks strip the UTF-8 length marks and the shifts join what is left: "☺" is E2h 98h BAh,
  // which gives 2000h, 600h and 3Ah, together 263Ah.
  return static_cast<char16_t>(((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) |
                               (byte(2) & 0x3Fu));
}

struct Utf16Table {
  std::array<char16_t, 256> glyphs{};
  Utf16Table() {
    for (std::size_t code = 0; code < glyphs.size(); ++code) glyphs[code] = Decoded(kGlyphs[code]);
  }
};

const Utf16Table& Utf16Glyphs() {
  // Built on the first call, and by one thread only if several arrive together; after that it is
  // read and never changed.
  static const Utf16Table table;
  return table;
}

}  // namespace

std::string_view Utf8(std::uint8_t code) {
  return kGlyphs[code];
}

char16_t Utf16(std::uint8_t code) {
  return Utf16Glyphs().glyphs[code];
}

std::optional<std::uint8_t> FromUtf16(char16_t character) {
  // Codes 00h and 20h share the blank, and FFh is the no-break space: the plain code wins.
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  const auto& glyphs = Utf16Glyphs().glyphs;
  // The search starts at 80h, so the pictures of the control codes, such as "☺", are not found,
  // while "é" (E9h in UTF-16) is found at 82h. Half of a surrogate pair matches no entry either.
  for (std::size_t code = 0x80; code < glyphs.size(); ++code) {
    if (glyphs[code] == character) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace veltra::platform::cp437
