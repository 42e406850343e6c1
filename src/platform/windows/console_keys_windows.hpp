// Key events of the Windows console as the keystrokes of a US PC keyboard: the same keys, with
// Ctrl and Alt, give the same character and scan codes as on the terminal host.
#pragma once

#include <vector>

#include "platform/machine.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

// The keystrokes a key-down event types: none for a key that types nothing (Shift alone, a
// key the program has no code for), ESC and then the key for a key typed with Alt.
std::vector<KeyStroke> PcKeysFor(const KEY_EVENT_RECORD& key);

}  // namespace veltra::platform
