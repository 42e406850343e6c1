/*
 * Turns named keys, function-key numbers and Unicode characters into the character and scan byte
 * pairs of the machine's keyboard buffer. Named keys are looked up in a table, except the keypad
 * digits, which index an array. Function keys are computed, and characters go by ASCII or code
 * page 437. Nothing here keeps state.
 */
#include "platform/neutral_keys.hpp"

#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

namespace {

struct NeutralKeyCaps {
  NeutralKey key;
  KeyStroke plain;
  KeyStroke with_ctrl;
};

// PcKeyFor takes the first row that matches, so a key needs just one. The keypad digits have no
// row because they are answered before the search.
constexpr NeutralKeyCaps kKeyCaps[] = {
    {NeutralKey::kUp, pc_key::kUp, {0, 0x8D}},
    {NeutralKey::kDown, pc_key::kDown, {0, 0x91}},
    {NeutralKey::kLeft, pc_key::kLeft, {0, 0x73}},
    {NeutralKey::kRight, pc_key::kRight, {0, 0x74}},
    {NeutralKey::kPageUp, pc_key::kPageUp, pc_key::kCtrlPageUp},
    {NeutralKey::kPageDown, pc_key::kPageDown, pc_key::kCtrlPageDown},
    {NeutralKey::kHome, pc_key::kHome, pc_key::kCtrlHome},
    {NeutralKey::kEnd, pc_key::kEnd, pc_key::kCtrlEnd},
    {NeutralKey::kInsert, pc_key::kInsert, {0, 0x92}},
    {NeutralKey::kDelete, pc_key::kDelete, {0, 0x93}},
    // The keypad's ENTER has the enhanced keyboard's E0h, which the lists do not take for
    // the main block's.
    {NeutralKey::kEnter, pc_key::kEnter, {0x0A, 0x1C}},
    {NeutralKey::kKeypadEnter, pc_key::kKeypadEnter.plain, pc_key::kKeypadEnter.with_ctrl},
    {NeutralKey::kEscape, pc_key::kEscape, pc_key::kEscape},
    {NeutralKey::kSpace, pc_key::kSpace, pc_key::kSpace},
    {NeutralKey::kTab, pc_key::kTab, {0, 0x94}},
    {NeutralKey::kBackspace, pc_key::kBackspace, {0x7F, 0x0E}},
    {NeutralKey::kKeypadPoint, pc_key::kKeypadPoint.plain, pc_key::kKeypadPoint.with_ctrl},
    {NeutralKey::kKeypadMinus, pc_key::kKeypadMinus.plain, pc_key::kKeypadMinus.with_ctrl},
    {NeutralKey::kKeypadPlus, pc_key::kKeypadPlus.plain, pc_key::kKeypadPlus.with_ctrl},
    {NeutralKey::kKeypadStar, pc_key::kKeypadStar.plain, pc_key::kKeypadStar.with_ctrl},
    {NeutralKey::kKeypadSlash, pc_key::kKeypadSlash.plain, pc_key::kKeypadSlash.with_ctrl},
    {NeutralKey::kKeypadCentre, pc_key::kKeypadCentre.plain, pc_key::kKeypadCentre.with_ctrl},
};

}  // namespace

KeyStroke PcKeyFor(NeutralKey key, bool ctrl) {
  // Needs kKeypad0 to kKeypad9 consecutive in the enum and kKeypadDigits in the same order:
  // kKeypad7 reads element 7.
  if (key >= NeutralKey::kKeypad0 && key <= NeutralKey::kKeypad9) {
    const pc_key::KeyWithCtrl& digit =
        pc_key::kKeypadDigits[static_cast<int>(key) - static_cast<int>(NeutralKey::kKeypad0)];
    return ctrl ? digit.with_ctrl : digit.plain;
  }
  for (const NeutralKeyCaps& caps : kKeyCaps) {
    if (caps.key == key) return ctrl ? caps.with_ctrl : caps.plain;
  }
  // A key without a row gives a stroke with both bytes 0.
  return KeyStroke{};
}

NeutralKey KeypadDigit(int digit) {
  return static_cast<NeutralKey>(static_cast<int>(NeutralKey::kKeypad0) + digit);
}

std::optional<KeyStroke> FunctionKey(int number, bool ctrl) {
  if (number >= 1 && number <= 10) {
    // The scan codes run on from F1: F10 is 0x3B + 9 = 0x44, or with Ctrl 0x5E + 9 = 0x67.
    return KeyStroke{0, static_cast<std::uint8_t>((ctrl ? 0x5E : 0x3B) + number - 1)};
  }
  // F11 and F12 lie outside that run and have their own bases: F12 is 0x86, with Ctrl 0x8A.
  if (number == 11 || number == 12) {
    return KeyStroke{0, static_cast<std::uint8_t>((ctrl ? 0x89 : 0x85) + number - 11)};
  }
  return std::nullopt;
}

std::optional<KeyStroke> CharacterKey(char32_t character) {
  if (character < 0x80) return pc_key::ForCharacter(static_cast<unsigned char>(character));
  if (character > 0xFFFF) return std::nullopt;  // the code page's glyphs are all in the BMP
  std::optional<std::uint8_t> code = cp437::FromUtf16(static_cast<char16_t>(character));
  if (!code) return std::nullopt;
  return KeyStroke{*code, 0};
}

}  // namespace veltra::platform
