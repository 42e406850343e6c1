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
    {TERMKEY_SYM_KPENTER, pc_key::kKeypadEnter.plain, pc_key::kKeypadEnter.with_ctrl},
    {TERMKEY_SYM_ESCAPE, pc_key::kEscape, pc_key::kEscape},
    {TERMKEY_SYM_SPACE, pc_key::kSpace, pc_key::kSpace},
    {TERMKEY_SYM_TAB, pc_key::kTab, {0, 0x94}},
    {TERMKEY_SYM_BACKSPACE, pc_key::kBackspace, {0x7F, 0x0E}},
    {TERMKEY_SYM_DEL, pc_key::kBackspace, {0x7F, 0x0E}},
};

// The keypad's other keys. A VT100 keypad's comma sits where the PC keypad has its +, and
// xterm sends it for that key when set to a VT220 keyboard.
constexpr struct {
  TermKeySym symbol;
  pc_key::KeyWithCtrl keys;
} kKeypadKeys[] = {
    {TERMKEY_SYM_KPPERIOD, pc_key::kKeypadPoint}, {TERMKEY_SYM_KPMINUS, pc_key::kKeypadMinus},
    {TERMKEY_SYM_KPPLUS, pc_key::kKeypadPlus},    {TERMKEY_SYM_KPCOMMA, pc_key::kKeypadPlus},
    {TERMKEY_SYM_KPMULT, pc_key::kKeypadStar},    {TERMKEY_SYM_KPDIV, pc_key::kKeypadSlash},
    {TERMKEY_SYM_BEGIN, pc_key::kKeypadCentre},
};

std::optional<KeyStroke> KeypadKey(TermKeySym symbol, bool ctrl) {
  if (symbol >= TERMKEY_SYM_KP0 && symbol <= TERMKEY_SYM_KP9) {
    const pc_key::KeyWithCtrl& digit = pc_key::kKeypadDigits[symbol - TERMKEY_SYM_KP0];
    return ctrl ? digit.with_ctrl : digit.plain;
  }
  for (const auto& entry : kKeypadKeys) {
    if (entry.symbol == symbol) return ctrl ? entry.keys.with_ctrl : entry.keys.plain;
  }
  return std::nullopt;
}

// The keypad in application mode (which the host asks for) sends ESC O and a letter, the
// same on xterm, VT100 and VT220 terminals, the Linux console, screen and tmux; terminfo
// entries name some of them otherwise (vt100's as function keys F5-F10, xterm's ENTER as the
// main ENTER), so the bytes decide. Keypad 5 without Num Lock sends ESC [ E, or ESC [ G on
// the Linux console.
std::optional<TermKeySym> KeypadSequence(std::string_view bytes) {
  if (bytes == "\x1b[E" || bytes == "\x1b[G" || bytes == "\x1bOE") return TERMKEY_SYM_BEGIN;
  if (bytes.size() != 3 || bytes.substr(0, 2) != "\x1bO") return std::nullopt;
  char letter = bytes[2];
  if (letter >= 'p' && letter <= 'y') {
    return static_cast<TermKeySym>(TERMKEY_SYM_KP0 + (letter - 'p'));
  }
  constexpr struct {
    char letter;
    TermKeySym symbol;
  } kLetters[] = {
      {'M', TERMKEY_SYM_KPENTER}, {'n', TERMKEY_SYM_KPPERIOD}, {'m', TERMKEY_SYM_KPMINUS},
      {'k', TERMKEY_SYM_KPPLUS},  {'l', TERMKEY_SYM_KPCOMMA},  {'j', TERMKEY_SYM_KPMULT},
      {'o', TERMKEY_SYM_KPDIV},
  };
  for (const auto& entry : kLetters) {
    if (entry.letter == letter) return entry.symbol;
  }
  return std::nullopt;
}

// The length of the control sequence (ESC [, parameters, a final byte) that `bytes` begin
// with; 0 when they begin with none.
std::size_t CsiLength(std::string_view bytes) {
  if (bytes.substr(0, 2) != "\x1b[") return 0;
  for (std::size_t at = 2; at < bytes.size(); ++at) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x40 && byte <= 0x7E) return at + 1;
  }
  return bytes.size();
}

// Names the key by the bytes it came as, where those are the keypad's.
void NameKeypadKey(std::string_view sequence, TermKeyKey& key) {
  if (std::optional<TermKeySym> keypad = KeypadSequence(sequence)) {
    key.type = TERMKEY_TYPE_KEYSYM;
    key.code.sym = *keypad;
    key.modifiers = 0;
  } else if (key.type == TERMKEY_TYPE_KEYSYM && key.code.sym == TERMKEY_SYM_ENTER &&
             key.modifiers == 0 && sequence.size() > 1) {
    // The main ENTER is the one byte CR; a longer sequence named ENTER is the keypad's.
    key.code.sym = TERMKEY_SYM_KPENTER;
  }
}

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
      return KeypadKey(key.code.sym, ctrl);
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
  std::size_t taken = termkey_push_bytes(keys_.get(), bytes.data(), std::min(bytes.size(), room()));
  pending_.append(bytes.substr(0, taken));
  return taken;
}

std::size_t KeyDecoder::room() const {
  return termkey_get_buffer_remaining(keys_.get());
}

TermKeyResult KeyDecoder::Next(TermKeyKey& key, bool force) {
  std::size_t room_before = room();
  TermKeyResult result =
      force ? termkey_getkey_force(keys_.get(), &key) : termkey_getkey(keys_.get(), &key);
  std::size_t taken = room() - room_before;
  // libtermkey frees the rest of a sequence it does not know only at the next key.
  std::size_t held = std::min(held_back_, taken);
  taken -= held;
  held_back_ -= held;
  if (result == TERMKEY_RES_KEY && key.type == TERMKEY_TYPE_UNKNOWN_CSI) {
    std::size_t whole = CsiLength(pending_);
    held_back_ = whole > taken ? whole - taken : 0;
    taken = std::max(taken, whole);
  }
  taken = std::min(taken, pending_.size());
  if (result == TERMKEY_RES_KEY) NameKeypadKey(std::string_view(pending_).substr(0, taken), key);
  pending_.erase(0, taken);
  return result;
}

int KeyDecoder::wait_milliseconds() const {
  return termkey_get_waittime(keys_.get());
}

}  // namespace veltra::platform
