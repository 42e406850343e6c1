// Keystrokes of a US PC keyboard as the BIOS reports them: character code and scan code.
#pragma once

#include <optional>

#include "platform/machine.hpp"

namespace veltra::platform::pc_key {

inline constexpr KeyStroke kUp{0, 0x48};
inline constexpr KeyStroke kDown{0, 0x50};
inline constexpr KeyStroke kLeft{0, 0x4B};
inline constexpr KeyStroke kRight{0, 0x4D};
inline constexpr KeyStroke kPageUp{0, 0x49};
inline constexpr KeyStroke kPageDown{0, 0x51};
inline constexpr KeyStroke kHome{0, 0x47};
inline constexpr KeyStroke kEnd{0, 0x4F};
inline constexpr KeyStroke kInsert{0, 0x52};
inline constexpr KeyStroke kDelete{0, 0x53};
inline constexpr KeyStroke kCtrlPageUp{0, 0x84};
inline constexpr KeyStroke kCtrlPageDown{0, 0x76};
inline constexpr KeyStroke kCtrlHome{0, 0x77};
inline constexpr KeyStroke kCtrlEnd{0, 0x75};
inline constexpr KeyStroke kSpace{0x20, 0x39};
inline constexpr KeyStroke kEnter{0x0D, 0x1C};
inline constexpr KeyStroke kEscape{0x1B, 0x01};
inline constexpr KeyStroke kBackspace{0x08, 0x0E};
inline constexpr KeyStroke kTab{0x09, 0x0F};
inline constexpr KeyStroke kCtrlC{0x03, 0x2E};
inline constexpr KeyStroke kCtrlL{0x0C, 0x26};
// Function keys F1-F10 have scan codes 3Bh-44h.
inline constexpr KeyStroke kF1{0, 0x3B};

// A key as the enhanced keyboard BIOS reports it alone and with Ctrl held.
struct KeyWithCtrl {
  KeyStroke plain;
  KeyStroke with_ctrl;
};

// The numeric keypad with Num Lock on: each key gives its digit or sign with the keypad's own
// scan code; the digits share theirs with the cursor keys printed on them, so the lists move
// on them as on those. ENTER and / of the keypad have the enhanced keyboard's E0h.
inline constexpr KeyWithCtrl kKeypadDigits[10] = {
    {{'0', 0x52}, {0, 0x92}},     {{'1', 0x4F}, kCtrlEnd},  {{'2', 0x50}, {0, 0x91}},
    {{'3', 0x51}, kCtrlPageDown}, {{'4', 0x4B}, {0, 0x73}}, {{'5', 0x4C}, {0, 0x8F}},
    {{'6', 0x4D}, {0, 0x74}},     {{'7', 0x47}, kCtrlHome}, {{'8', 0x48}, {0, 0x8D}},
    {{'9', 0x49}, kCtrlPageUp},
};
inline constexpr KeyWithCtrl kKeypadPoint{{'.', 0x53}, {0, 0x93}};
inline constexpr KeyWithCtrl kKeypadMinus{{'-', 0x4A}, {0, 0x8E}};
inline constexpr KeyWithCtrl kKeypadPlus{{'+', 0x4E}, {0, 0x90}};
inline constexpr KeyWithCtrl kKeypadStar{{'*', 0x37}, {0, 0x96}};
inline constexpr KeyWithCtrl kKeypadSlash{{'/', 0xE0}, {0, 0x95}};
inline constexpr KeyWithCtrl kKeypadEnter{{0x0D, 0xE0}, {0x0A, 0xE0}};
// The keypad's 5 with Num Lock off, which has no cursor key of its own.
inline constexpr KeyWithCtrl kKeypadCentre{{0, 0x4C}, {0, 0x8F}};

// The keystroke that typing this character gives (letters, digits, signs, control letters).
std::optional<KeyStroke> ForCharacter(unsigned char character);

}  // namespace veltra::platform::pc_key
