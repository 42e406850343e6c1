// The one-key prompt, timed pauses and tones.
#pragma once

#include "platform/machine.hpp"
#include "runtime/console_services.hpp"
#include "runtime/console_state.hpp"

namespace veltra {

// Waits for a key with the cursor shown. ESC sets screen.escape_flag and echoes nothing. With
// screen.accepted_letters not empty, only a key whose upper-case form is among them is taken
// (and accepted_letters is emptied); others are ignored. The key taken goes into
// screen.key_pressed and is echoed at the cursor.
void PromptKey(Console& console, ConsoleState& screen);
// Waits about `seconds` seconds; a key pressed meanwhile ends the wait and is dropped.
void PauseSeconds(platform::Machine& machine, int seconds);
// A short warning tone of two clock ticks.
void PlayTone(platform::Machine& machine, int frequency_hz);

// The clock reading a pause counts by: seconds since midnight x 10, rounded, modulo 1000.
int TenthTick(platform::Machine& machine);

}  // namespace veltra
