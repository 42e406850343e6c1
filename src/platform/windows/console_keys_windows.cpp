#include "platform/windows/console_keys_windows.hpp"

#include "platform/neutral_keys.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

namespace {

// The console's virtual keys as the keys they are. With Num Lock off the console reports the
// keypad's keys as the cursor keys, which give the same scan codes, and keypad 5 as VK_CLEAR.
constexpr struct {
  WORD virtual_key;
  NeutralKey key;
} kVirtualKeys[] = {
    {VK_UP, NeutralKey::kUp},
    {VK_DOWN, NeutralKey::kDown},
    {VK_LEFT, NeutralKey::kLeft},
    {VK_RIGHT, NeutralKey::kRight},
    {VK_PRIOR, NeutralKey::kPageUp},
    {VK_NEXT, NeutralKey::kPageDown},
    {VK_HOME, NeutralKey::kHome},
    {VK_END, NeutralKey::kEnd},
    {VK_INSERT, NeutralKey::kInsert},
    {VK_DELETE, NeutralKey::kDelete},
    {VK_ESCAPE, NeutralKey::kEscape},
    {VK_SPACE, NeutralKey::kSpace},
    {VK_TAB, NeutralKey::kTab},
    {VK_BACK, NeutralKey::kBackspace},
    {VK_DECIMAL, NeutralKey::kKeypadPoint},
    {VK_SUBTRACT, NeutralKey::kKeypadMinus},
    {VK_ADD, NeutralKey::kKeypadPlus},
    {VK_MULTIPLY, NeutralKey::kKeypadStar},
    {VK_DIVIDE, NeutralKey::kKeypadSlash},
    {VK_CLEAR, NeutralKey::kKeypadCentre},
};

std::optional<NeutralKey> KeyOfVirtualKey(const KEY_EVENT_RECORD& key) {
  WORD virtual_key = key.wVirtualKeyCode;
  if (virtual_key == VK_RETURN) {
    bool keypad = (key.dwControlKeyState & ENHANCED_KEY) != 0;
    return keypad ? NeutralKey::kKeypadEnter : NeutralKey::kEnter;
  }
  if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9) {
    return KeypadDigit(virtual_key - VK_NUMPAD0);
  }
  for (const auto& entry : kVirtualKeys) {
    if (entry.virtual_key == virtual_key) return entry.key;
  }
  return std::nullopt;
}

std::optional<KeyStroke> PcKeyFor(const KEY_EVENT_RECORD& key, bool ctrl) {
  if (std::optional<NeutralKey> named = KeyOfVirtualKey(key)) {
    return platform::PcKeyFor(*named, ctrl);
  }
  WORD virtual_key = key.wVirtualKeyCode;
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    return FunctionKey(virtual_key - VK_F1 + 1, ctrl);
  }
  // The console has already made Ctrl and a letter into its control character.
  if (key.uChar.UnicodeChar == 0) return std::nullopt;
  return CharacterKey(static_cast<char32_t>(key.uChar.UnicodeChar));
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
