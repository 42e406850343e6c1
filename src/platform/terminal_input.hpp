// What a key decoded from the terminal (libtermkey) types on a US PC keyboard: the character
// code and scan code the BIOS would report.
#pragma once

#include <termkey.h>

#include <optional>

#include "platform/machine.hpp"

namespace veltra::platform {

// nullopt for keys a PC keyboard has no keystroke for (mouse reports, unknown sequences).
std::optional<KeyStroke> PcKeyFor(const TermKeyKey& key);

}  // namespace veltra::platform
