#include "platform/windows/console_keys_windows.hpp"

#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

namespace {

struct VirtualKeys {
  WORD virtual_key;
  KeyStroke plain;
  KeyStroke with_ctrl;
};

// Extended keys as the enhanced keyboard BIOS reports them, alone and with Ctrl held.
constexpr VirtualKeys kVirtualKeys[] = {
    {VK_UP, pc_key::kUp, {0, 0x8D}},
    {VK_DOWN, pc_key::kDown, {0, 0x91}},
    {VK_LEFT, pc_key::kLeft, {0, 0x73}},
    {VK_RIGHT, pc_key::kRight, {0, 0x74}},
    {VK_PRIOR, pc_key::kPageUp, pc_key::kCtrlPageUp},
    {VK_NEXT, pc_key::kPageDown, pc_key::kCtrlPageDown},
    {VK_HOME, pc_key::kHome, pc_key::kCtrlHome},
    {VK_END, pc_key::kEnd, pc_key::kCtrlEnd},
    {VK_INSERT, pc_key::kInsert, {0, 0x92}},
    {VK_DELETE, pc_key::kDelete, {0, 0x93}},
    {VK_ESCAPE, pc_key::kEscape, pc_key::kEscape},
    {VK_SPACE, pc_key::kSpace, pc_key::kSpace},
    {VK_TAB, pc_key::kTab, {0, 0x94}},
    {VK_BACK, pc_key::kBackspace, {0x7F, 0x0E}},
};

// ENTER of the main block and of the keypad, which the enhanced keyboard tells apart by the
// scan code E0h; the lists do not take the keypad's for ENTER.
constexpr KeyStroke kKeypadEnter{0x0D, 0xE0};
constexpr KeyStroke kCtrlEnter{0x0A, 0x1C};
constexpr KeyStroke kCtrlKeypadEnter{0x0A, 0xE0};

std::optional<KeyStroke> FunctionKey(WORD virtual_key, bool ctrl) {
  int number = virtual_key - VK_F1 + 1;
  if (number >= 1 && number <= 10) {
    return KeyStroke{0, static_cast<std::uint8_t>((ctrl ? 0x5E : 0x3B) + number - 1)};
  }
  if (number == 11 || number == 12) {
    return KeyStroke{0, static_cast<std::uint8_t>((ctrl ? 0x89 : 0x85) + number - 11)};
  }
  return std::nullopt;
}

std::optional<KeyStroke> CharacterKey(wchar_t character) {
  if (character == 0) return std::nullopt;
  if (character < 0x80) return pc_key::ForCharacter(static_cast<unsigned char>(character));
  // A character beyond ASCII types as its code page 437 code, as with Alt and the keypad.
  std::optional<std::uint8_t> code = cp437::FromUtf16(static_cast<char16_t>(character));
  if (!code) return std::nullopt;
  return KeyStroke{*code, 0};
}

std::optional<KeyStroke> PcKeyFor(const KEY_EVENT_RECORD& key, bool ctrl) {
  WORD virtual_key = key.wVirtualKeyCode;
  if (virtual_key == VK_RETURN) {
    bool keypad = (key.dwControlKeyState & ENHANCED_KEY) != 0;
    if (ctrl) return keypad ? kCtrlKeypadEnter : kCtrlEnter;
    return keypad ? kKeypadEnter : pc_key::kEnter;
  }
  for (const VirtualKeys& entry : kVirtualKeys) {
    if (entry.virtual_key == virtual_key) return ctrl ? entry.with_ctrl : entry.plain;
  }
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) return FunctionKey(virtual_key, ctrl);
  // The console has already made Ctrl and a letter into its control character.
  return CharacterKey(key.uChar.UnicodeChar);
}

}  // namespace

std::vector<KeyStroke> PcKeysFor(const KEY_EVENT_RECORD& key) {
  std::vector<KeyStroke> strokes;
  if (!key.bKeyDown) return strokes;
  DWORD state = key.dwControlKeyState;
  bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  // AltGr is Ctrl and right Alt together, and types the character it shows.
  bool alt_gr = (state & RIGHT_ALT_PRESSED) != 0 && (state & LEFT_CTRL_PRESSED) != 0 &&
                key.uChar.UnicodeChar != 0;
  bool alt = !alt_gr && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  std::optional<KeyStroke> stroke = PcKeyFor(key, ctrl && !alt_gr);
  if (!stroke) return strokes;
  if (alt) strokes.push_back(pc_key::kEscape);
  WORD repeats = key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
  for (WORD i = 0; i < repeats; ++i) strokes.push_back(*stroke);
  return strokes;
}

}  // namespace veltra::platform
