// What a key decoded from the terminal (libtermkey) types on a US PC keyboard: the character
// code and scan code the BIOS would report.
#pragma once

#include <termkey.h>

#include <optional>
#include <vector>

#include "platform/machine.hpp"

namespace veltra::platform {

// nullopt for keys a PC keyboard has no keystroke for (mouse reports, unknown sequences).
std::optional<KeyStroke> PcKeyFor(const TermKeyKey& key);
// The keystrokes the operator typed for one decoded key: a terminal sends Alt and a key as ESC
// followed by that key, so ESC and a key typed quickly after it arrive as one Alt chord. They
// come back as the two keys, so that ESC keeps its meaning (at the replacement menu it
// cancels). Empty for a key without a PC keystroke.
std::vector<KeyStroke> PcKeysFor(TermKeyKey key);

}  // namespace veltra::platform
