// Console key events as PC keystrokes: the codes the terminal host gives for the same keys.
#include <gtest/gtest.h>

#include "platform/windows/console_keys_windows.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {
namespace {

KEY_EVENT_RECORD Key(WORD virtual_key, wchar_t character, DWORD state = 0, BOOL down = TRUE) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtual_key;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = state;
  return key;
}

TEST(ConsoleKeys, KeyEventsGiveThePcKeystrokes) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD key;
    std::vector<KeyStroke> strokes;
  } const cases[] = {
      {"up", Key(VK_UP, 0, ENHANCED_KEY), {pc_key::kUp}},
      {"keypad up", Key(VK_UP, 0), {pc_key::kUp}},
      {"down", Key(VK_DOWN, 0, ENHANCED_KEY), {pc_key::kDown}},
      {"page up", Key(VK_PRIOR, 0, ENHANCED_KEY), {pc_key::kPageUp}},
      {"page down", Key(VK_NEXT, 0, ENHANCED_KEY), {pc_key::kPageDown}},
      {"home", Key(VK_HOME, 0, ENHANCED_KEY), {pc_key::kHome}},
      {"end", Key(VK_END, 0, ENHANCED_KEY), {pc_key::kEnd}},
      {"ctrl page up", Key(VK_PRIOR, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED), {pc_key::kCtrlPageUp}},
      {"ctrl page down", Key(VK_NEXT, 0, RIGHT_CTRL_PRESSED), {pc_key::kCtrlPageDown}},
      {"ctrl home", Key(VK_HOME, 0, LEFT_CTRL_PRESSED), {pc_key::kCtrlHome}},
      {"ctrl end", Key(VK_END, 0, LEFT_CTRL_PRESSED), {pc_key::kCtrlEnd}},
      {"enter", Key(VK_RETURN, L'\r'), {pc_key::kEnter}},
      {"keypad enter", Key(VK_RETURN, L'\r', ENHANCED_KEY), {{0x0D, 0xE0}}},
      {"escape", Key(VK_ESCAPE, 0x1B), {pc_key::kEscape}},
      {"space", Key(VK_SPACE, L' '), {pc_key::kSpace}},
      {"letter", Key('Z', L'z'), {{'z', 0x2C}}},
      {"shifted letter", Key('Z', L'Z', SHIFT_PRESSED), {{'Z', 0x2C}}},
      {"ctrl letter", Key('A', 0x01, LEFT_CTRL_PRESSED), {{0x01, 0x1E}}},
      {"alt letter", Key('X', L'x', LEFT_ALT_PRESSED), {pc_key::kEscape, {'x', 0x2D}}},
      {"altgr sign", Key('Q', L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED), {{'@', 0x03}}},
      {"code page 437 letter", Key(0, L'\u00e9'), {{0x82, 0}}},
      {"function key", Key(VK_F1, 0), {pc_key::kF1}},
      {"shift alone", Key(VK_SHIFT, 0, SHIFT_PRESSED), {}},
      {"key released", Key(VK_UP, 0, ENHANCED_KEY, FALSE), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PcKeysFor(c.key), c.strokes) << c.what;
}

TEST(ConsoleKeys, AHeldKeyRepeats) {
  KEY_EVENT_RECORD key = Key(VK_DOWN, 0, ENHANCED_KEY);
  key.wRepeatCount = 3;
  EXPECT_EQ(PcKeysFor(key), (std::vector<KeyStroke>(3, pc_key::kDown)));
}

}  // namespace
}  // namespace veltra::platform
