// What a key decoded from the terminal (libtermkey) types on a US PC keyboard: the character
// code and scan code the BIOS would report.
#pragma once

#include <termkey.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// libtermkey over bytes the host reads itself: it never writes to the terminal (the host
// switches the keypad mode) and never reads from it.
class KeyDecoder {
 public:
  // Keys as the terminal type sends them (terminfo); an empty type, or one terminfo does not
  // know, decodes the sequences of an ANSI terminal.
  explicit KeyDecoder(const std::string& terminal_type);

  // Takes what it has room for; the count taken.
  std::size_t Push(std::string_view bytes);
  std::size_t room() const;
  // The next key. TERMKEY_RES_AGAIN: the bytes so far may begin a longer sequence; with
  // `force` they are taken as they are.
  TermKeyResult Next(TermKeyKey& key, bool force);
  // How long to wait for the rest of a sequence before forcing.
  int wait_milliseconds() const;

 private:
  struct Deleter {
    void operator()(TermKey* keys) const { termkey_destroy(keys); }
  };
  std::unique_ptr<TermKey, Deleter> keys_;
  // The bytes libtermkey holds, so that each key's own sequence is known.
  std::string pending_;
  std::size_t held_back_ = 0;  // bytes of the last key that libtermkey frees with the next
};

}  // namespace veltra::platform
