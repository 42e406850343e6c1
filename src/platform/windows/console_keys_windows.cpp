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

// ENTER of the main block; the keypad's has the enhanced keyboard's E0h, which the lists do
// not take for ENTER.
constexpr KeyStroke kCtrlEnter{0x0A, 0x1C};

// The keypad's keys with Num Lock on; with it off the console reports them as the cursor
// keys, which give the same scan codes, and keypad 5 as VK_CLEAR.
constexpr struct {
  WORD virtual_key;
  pc_key::KeyWithCtrl keys;
} kKeypadKeys[] = {
    {VK_DECIMAL, pc_key::kKeypadPoint}, {VK_SUBTRACT, pc_key::kKeypadMinus},
    {VK_ADD, pc_key::kKeypadPlus},      {VK_MULTIPLY, pc_key::kKeypadStar},
    {VK_DIVIDE, pc_key::kKeypadSlash},  {VK_CLEAR, pc_key::kKeypadCentre},
};

std::optional<KeyStroke> KeypadKey(WORD virtual_key, bool ctrl) {
  if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9) {
    const pc_key::KeyWithCtrl& digit = pc_key::kKeypadDigits[virtual_key - VK_NUMPAD0];
    return ctrl ? digit.with_ctrl : digit.plain;
  }
  for (const auto& entry : kKeypadKeys) {
    if (entry.virtual_key == virtual_key) return ctrl ? entry.keys.with_ctrl : entry.keys.plain;
  }
  return std::nullopt;
}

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
    if (keypad) return ctrl ? pc_key::kKeypadEnter.with_ctrl : pc_key::kKeypadEnter.plain;
    return ctrl ? kCtrlEnter : pc_key::kEnter;
  }
  if (std::optional<KeyStroke> keypad = KeypadKey(virtual_key, ctrl)) return keypad;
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
