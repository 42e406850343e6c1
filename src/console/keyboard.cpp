/*
 * Reads single keys for prompts and measures pauses by watching the clock reading change. A letter
 * filter set for a prompt is used up by the key that satisfies it, whereas ESC leaves it in place.
 */
#include "console/keyboard.hpp"

#include <cmath>
#include <string>

#include "platform/ascii.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

constexpr char kEscapeCharacter = 27;

}  // namespace

int TenthTick(platform::Machine& machine) {
  // 12.34 seconds after midnight reads 123.
  return static_cast<int>(RoundToLong(machine.TimeOfDay() * 10) % 1000);
}

void PromptKey(Console& console, ConsoleState& screen) {
  for (;;) {
    console.ShowCursor(true);
    platform::KeyStroke key = console.machine().WaitForKey();
    screen.key_pressed = std::string(1, static_cast<char>(key.character));
    if (key.character == kEscapeCharacter) {
      screen.escape_flag = true;
      break;
    }
    if (!screen.accepted_letters.empty()) {
      screen.key_pressed = ascii::ToUpper(screen.key_pressed);
      if (screen.accepted_letters.find(screen.key_pressed) == std::string::npos) continue;
      screen.accepted_letters.clear();
    }
    console.Write(screen.key_pressed);
    break;
  }
  console.ShowCursor(false);
}

void PauseSeconds(platform::Machine& machine, int seconds) {
  int tenths = seconds * 10;
  if (tenths < 1) return;
  const double one_tick = 1 / platform::Machine::kTicksPerSecond;
  while (tenths > 0) {
    // Only a change of reading counts, so the wrap from 999 to 0 is one step like the others.
    int start = TenthTick(machine);
    while (TenthTick(machine) == start) machine.Idle(one_tick);
    tenths -= 1;
    // Looked for once per tenth, so a key ends the pause slightly late.
    if (machine.ReadPendingKey()) tenths = 0;
  }
}

void PlayTone(platform::Machine& machine, int frequency_hz) {
  machine.Tone(frequency_hz, 2);
}

}  // namespace veltra
