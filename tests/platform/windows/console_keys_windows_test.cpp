// Console key events as PC keystrokes: the codes the terminal host gives for the same keys.
#include <gtest/gtest.h>

#include "platform/pc_keys.hpp"
#include "platform/windows/console_keys_windows.hpp"

namespace veltra::platform {
namespace {

// Builds the event for one key. The record starts zeroed and the hardware scan code is never
// filled in, so each scan code the tests expect has to come from the virtual key, the character or
// the control state.
KEY_EVENT_RECORD Key(WORD virtual_key, wchar_t character, DWORD state = 0, BOOL down = TRUE) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  // PcKeysFor gives the strokes once per count, as the held key test shows, so the table's
  // expectations stand for a single press.
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtual_key;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = state;
  return key;
}

// Each row turns one event into the full list of strokes it must give. An empty list means the
// event gives nothing, as for a lone Shift or a key going up; Alt with a letter gives two strokes,
// Escape and then the letter. Left Ctrl with right Alt is AltGr and adds no Escape: the Q key
// typing '@' gives 0x03, the scan code of the 2 key on a US keyboard, not Q's own 0x10.
// ENHANCED_KEY tells the keypad's Enter from the main one, while both up arrows give the same
// stroke.
TEST(ConsoleKeys, KeyEventsGiveThePcKeystrokes) {
  struct Case {
    // Printed when the row fails, since the strokes alone would not say which key was meant.
    const char* what;
    KEY_EVENT_RECORD key;
    // Compared whole, so order and number count as well as the codes.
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
      {"ctrl keypad enter",
       Key(VK_RETURN, L'\n', ENHANCED_KEY | LEFT_CTRL_PRESSED),
       {{0x0A, 0xE0}}},
      // The keypad with Num Lock on: the digit or sign with the keypad's scan code, which the
      // digits share with the cursor keys; with Num Lock off, the cursor keys and VK_CLEAR.
      {"keypad 0", Key(VK_NUMPAD0, L'0'), {{'0', 0x52}}},
      {"keypad 1", Key(VK_NUMPAD1, L'1'), {{'1', 0x4F}}},
      {"keypad 2", Key(VK_NUMPAD2, L'2'), {{'2', 0x50}}},
      {"keypad 3", Key(VK_NUMPAD3, L'3'), {{'3', 0x51}}},
      {"keypad 4", Key(VK_NUMPAD4, L'4'), {{'4', 0x4B}}},
      {"keypad 5", Key(VK_NUMPAD5, L'5'), {{'5', 0x4C}}},
      {"keypad 6", Key(VK_NUMPAD6, L'6'), {{'6', 0x4D}}},
      {"keypad 7", Key(VK_NUMPAD7, L'7'), {{'7', 0x47}}},
      {"keypad 8", Key(VK_NUMPAD8, L'8'), {{'8', 0x48}}},
      {"keypad 9", Key(VK_NUMPAD9, L'9'), {{'9', 0x49}}},
      {"keypad point", Key(VK_DECIMAL, L'.'), {{'.', 0x53}}},
      {"keypad minus", Key(VK_SUBTRACT, L'-'), {{'-', 0x4A}}},
      {"keypad plus", Key(VK_ADD, L'+'), {{'+', 0x4E}}},
      {"keypad star", Key(VK_MULTIPLY, L'*'), {{'*', 0x37}}},
      {"keypad slash", Key(VK_DIVIDE, L'/', ENHANCED_KEY), {{'/', 0xE0}}},
      {"main row 8", Key('8', L'8'), {{'8', 0x09}}},
      {"keypad 8 without num lock", Key(VK_UP, 0), {pc_key::kUp}},
      {"keypad 9 without num lock", Key(VK_PRIOR, 0), {pc_key::kPageUp}},
      {"keypad 5 without num lock", Key(VK_CLEAR, 0), {{0, 0x4C}}},
      {"ctrl keypad 8", Key(VK_NUMPAD8, 0, LEFT_CTRL_PRESSED), {{0, 0x8D}}},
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
  // EXPECT rather than ASSERT lets the rows after a mismatch still be checked.
  for (const Case& c : cases) EXPECT_EQ(PcKeysFor(c.key), c.strokes) << c.what;
}

TEST(ConsoleKeys, AHeldKeyRepeats) {
  KEY_EVENT_RECORD key = Key(VK_DOWN, 0, ENHANCED_KEY);
  // One event with a count of 3 stands for three presses, so three equal strokes are expected from
  // a single call.
  key.wRepeatCount = 3;
  EXPECT_EQ(PcKeysFor(key), (std::vector<KeyStroke>(3, pc_key::kDown)));
}

}  // namespace
}  // namespace veltra::platform
