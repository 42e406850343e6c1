// The keys a host's decoder can name, apart from characters, in one form every host maps its
// own key codes into (libtermkey's symbols, the console's virtual keys); one table says what
// each types on a US PC keyboard, alone and with Ctrl held, as the enhanced keyboard BIOS
// reports it. The hosts only translate; none spells out a scan code of its own.
#pragma once

#include <optional>

#include "platform/machine.hpp"

namespace veltra::platform {

enum class NeutralKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kEnter,  // the main block's
  kKeypadEnter,
  kEscape,
  kSpace,
  kTab,
  kBackspace,
  kKeypad0,  // kKeypad0 + n is the keypad's digit n
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPoint,
  kKeypadMinus,
  kKeypadPlus,
  kKeypadStar,
  kKeypadSlash,
  kKeypadCentre,  // the keypad's 5 with Num Lock off
};

// The keystroke of `key`, alone or with Ctrl held.
KeyStroke PcKeyFor(NeutralKey key, bool ctrl);
// The keypad's digit `digit` (0-9).
NeutralKey KeypadDigit(int digit);
// Function key F`number`; nullopt beyond F12.
std::optional<KeyStroke> FunctionKey(int number, bool ctrl);
// A character typed: ASCII as its key of the main block (nullopt for one the keyboard has
// none for), anything else as its code page 437 code, as with Alt and the keypad (nullopt when
// that code page has none).
std::optional<KeyStroke> CharacterKey(char32_t character);

}  // namespace veltra::platform
