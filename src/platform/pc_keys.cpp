/*
 * Turns a typed character into its keystroke by trying the named control keys, then letters, then
 * the remaining control codes, then the key caps. The order matters because some codes fit more
 * than one group.
 */
#include "platform/pc_keys.hpp"

#include "platform/ascii.hpp"

#include <string_view>

namespace veltra::platform::pc_key {

namespace {

// Scan code of each key of the main block, with the characters it types unshifted and shifted.
struct KeyCap {
  std::uint8_t scan;
  char plain;
  char shifted;
};

constexpr KeyCap kKeyCaps[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x33, ',', '<'}, {0x34, '.', '>'},
    {0x35, '/', '?'},  {0x39, ' ', ' '},
};

constexpr std::string_view kLetterRows =
    "QWERTYUIOP"
    "ASDFGHJKL"
    "ZXCVBNM";
// Scan codes run on without a gap within a row, so a start and an index suffice: S is at index 1
// of the second row, giving 0x1E + 1 = 0x1F.
constexpr std::uint8_t kLetterRowStarts[] = {0x10, 0x1E, 0x2C};
constexpr std::size_t kLetterRowLengths[] = {10, 9, 7};

std::optional<std::uint8_t> LetterScan(char upper) {
  std::size_t start = 0;
  for (int row = 0; row < 3; ++row) {
    std::string_view letters = kLetterRows.substr(start, kLetterRowLengths[row]);
    auto at = letters.find(upper);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kLetterRowStarts[row] + at);
    start += kLetterRowLengths[row];
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyStroke> ForCharacter(unsigned char character) {
  // These codes are also Ctrl-M, Ctrl-H and Ctrl-I; left to the range below, 0x08 would get the
  // scan code of H, 0x23, instead of 0x0E.
  switch (character) {
    case 0x0D:
      return kEnter;
    case 0x1B:
      return kEscape;
    case 0x08:
      return kBackspace;
    case 0x09:
      return kTab;
    default:
      break;
  }
  if (ascii::IsLetter(character)) {
    return KeyStroke{character, *LetterScan(ascii::ToUpper(static_cast<char>(character)))};
  }
  if (character >= 1 && character <= 26) {
    // Code 3 becomes 'C', at index 2 of the third row: 0x2C + 2 = 0x2E, the same as kCtrlC.
    return KeyStroke{character, *LetterScan(static_cast<char>('A' + character - 1))};
  }
  for (const KeyCap& cap : kKeyCaps) {
    // Both characters of a cap share its scan code, so '1' and '!' both give 0x02.
    if (cap.plain == static_cast<char>(character) || cap.shifted == static_cast<char>(character)) {
      return KeyStroke{character, cap.scan};
    }
  }
  return std::nullopt;
}

}  // namespace veltra::platform::pc_key
