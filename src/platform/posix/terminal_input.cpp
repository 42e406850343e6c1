#include "platform/posix/terminal_input.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/cp437.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

namespace {

struct SymbolKeys {
  TermKeySym symbol;
  KeyStroke plain;
  KeyStroke with_ctrl;
};

// Extended keys as the enhanced keyboard BIOS reports them, alone and with Ctrl held. The
// keypad's ENTER has its own scan code there, E0h, distinct from the main ENTER key's 1Ch.
constexpr SymbolKeys kSymbolKeys[] = {
    {TERMKEY_SYM_UP, pc_key::kUp, {0, 0x8D}},
    {TERMKEY_SYM_DOWN, pc_key::kDown, {0, 0x91}},
    {TERMKEY_SYM_LEFT, pc_key::kLeft, {0, 0x73}},
    {TERMKEY_SYM_RIGHT, pc_key::kRight, {0, 0x74}},
    {TERMKEY_SYM_PAGEUP, pc_key::kPageUp, pc_key::kCtrlPageUp},
    {TERMKEY_SYM_PAGEDOWN, pc_key::kPageDown, pc_key::kCtrlPageDown},
    {TERMKEY_SYM_HOME, pc_key::kHome, pc_key::kCtrlHome},
    {TERMKEY_SYM_END, pc_key::kEnd, pc_key::kCtrlEnd},
    // The Linux console, tmux and rxvt send the VT220 Find and Select codes for Home and End.
    {TERMKEY_SYM_FIND, pc_key::kHome, pc_key::kCtrlHome},
    {TERMKEY_SYM_SELECT, pc_key::kEnd, pc_key::kCtrlEnd},
    {TERMKEY_SYM_INSERT, pc_key::kInsert, {0, 0x92}},
    {TERMKEY_SYM_DELETE, pc_key::kDelete, {0, 0x93}},
    {TERMKEY_SYM_ENTER, pc_key::kEnter, {0x0A, 0x1C}},
    {TERMKEY_SYM_KPENTER, {0x0D, 0xE0}, {0x0A, 0xE0}},
    {TERMKEY_SYM_ESCAPE, pc_key::kEscape, pc_key::kEscape},
    {TERMKEY_SYM_SPACE, pc_key::kSpace, pc_key::kSpace},
    {TERMKEY_SYM_TAB, pc_key::kTab, {0, 0x94}},
    {TERMKEY_SYM_BACKSPACE, pc_key::kBackspace, {0x7F, 0x0E}},
    {TERMKEY_SYM_DEL, pc_key::kBackspace, {0x7F, 0x0E}},
};

std::optional<KeyStroke> FunctionKey(int number, bool ctrl) {
  if (number >= 1 && number <= 10) {
    return KeyStroke{0, static_cast<std::uint8_t>((ctrl ? 0x5E : 0x3B) + number - 1)};
  }
  if (number == 11 || number == 12) {
    return KeyStroke{0, static_cast<std::uint8_t>((ctrl ? 0x89 : 0x85) + number - 11)};
  }
  return std::nullopt;
}

// A character beyond ASCII types as its code page 437 code, as with Alt and the keypad.
std::optional<KeyStroke> Cp437Key(std::string_view utf8) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (cp437::Utf8(static_cast<std::uint8_t>(code)) == utf8) {
      return KeyStroke{static_cast<std::uint8_t>(code), 0};
    }
  }
  return std::nullopt;
}

std::optional<KeyStroke> CharacterKey(long codepoint, bool ctrl, std::string_view utf8) {
  if (codepoint < 0x80) {
    if (ctrl) {
      if (codepoint >= 'a' && codepoint <= 'z')
        codepoint -= 'a' - 1;
      else if (codepoint >= 'A' && codepoint <= 'Z')
        codepoint -= 'A' - 1;
      else if (codepoint == ' ')
        return pc_key::kSpace;
      else
        return std::nullopt;
    }
    return pc_key::ForCharacter(static_cast<unsigned char>(codepoint));
  }
  return Cp437Key(utf8);
}

}  // namespace

std::optional<KeyStroke> PcKeyFor(const TermKeyKey& key) {
  bool ctrl = (key.modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
      return CharacterKey(key.code.codepoint, ctrl, key.utf8);
    case TERMKEY_TYPE_FUNCTION:
      return FunctionKey(key.code.number, ctrl);
    case TERMKEY_TYPE_KEYSYM:
      for (const SymbolKeys& entry : kSymbolKeys) {
        if (entry.symbol == key.code.sym) return ctrl ? entry.with_ctrl : entry.plain;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<KeyStroke> PcKeysFor(TermKeyKey key) {
  std::vector<KeyStroke> strokes;
  if ((key.modifiers & TERMKEY_KEYMOD_ALT) != 0) {
    key.modifiers &= ~TERMKEY_KEYMOD_ALT;
    if (auto stroke = PcKeyFor(key)) strokes = {pc_key::kEscape, *stroke};
    return strokes;
  }
  if (auto stroke = PcKeyFor(key)) strokes.push_back(*stroke);
  return strokes;
}

KeyDecoder::KeyDecoder(const std::string& terminal_type)
    : keys_(
          termkey_new_abstract(terminal_type.c_str(), TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS)) {
  if (!keys_) throw std::runtime_error("cannot set up the keyboard decoder");
}

std::size_t KeyDecoder::Push(std::string_view bytes) {
  return termkey_push_bytes(keys_.get(), bytes.data(), std::min(bytes.size(), room()));
}

std::size_t KeyDecoder::room() const {
  return termkey_get_buffer_remaining(keys_.get());
}

TermKeyResult KeyDecoder::Next(TermKeyKey& key, bool force) {
  std::size_t room_before = room();
  TermKeyResult result =
      force ? termkey_getkey_force(keys_.get(), &key) : termkey_getkey(keys_.get(), &key);
  // xterm's terminfo names the keypad's ENTER (ESC O M in keypad mode) as the Enter key; the
  // main ENTER is the one byte CR, so a longer sequence is the keypad's.
  if (result == TERMKEY_RES_KEY && key.type == TERMKEY_TYPE_KEYSYM &&
      key.code.sym == TERMKEY_SYM_ENTER && key.modifiers == 0 && room() - room_before > 1) {
    key.code.sym = TERMKEY_SYM_KPENTER;
  }
  return result;
}

int KeyDecoder::wait_milliseconds() const {
  return termkey_get_waittime(keys_.get());
}

}  // namespace veltra::platform
