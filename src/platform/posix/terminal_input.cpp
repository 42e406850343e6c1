#include "platform/posix/terminal_input.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/neutral_keys.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

namespace {

// libtermkey's symbols as the keys they are. The Linux console, tmux and rxvt send the VT220
// Find and Select codes for Home and End; a VT100 keypad's comma sits where the PC keypad has
// its +, and xterm sends it for that key when set to a VT220 keyboard.
constexpr struct {
  TermKeySym symbol;
  NeutralKey key;
} kSymbolKeys[] = {
    {TERMKEY_SYM_UP, NeutralKey::kUp},
    {TERMKEY_SYM_DOWN, NeutralKey::kDown},
    {TERMKEY_SYM_LEFT, NeutralKey::kLeft},
    {TERMKEY_SYM_RIGHT, NeutralKey::kRight},
    {TERMKEY_SYM_PAGEUP, NeutralKey::kPageUp},
    {TERMKEY_SYM_PAGEDOWN, NeutralKey::kPageDown},
    {TERMKEY_SYM_HOME, NeutralKey::kHome},
    {TERMKEY_SYM_END, NeutralKey::kEnd},
    {TERMKEY_SYM_FIND, NeutralKey::kHome},
    {TERMKEY_SYM_SELECT, NeutralKey::kEnd},
    {TERMKEY_SYM_INSERT, NeutralKey::kInsert},
    {TERMKEY_SYM_DELETE, NeutralKey::kDelete},
    {TERMKEY_SYM_ENTER, NeutralKey::kEnter},
    {TERMKEY_SYM_KPENTER, NeutralKey::kKeypadEnter},
    {TERMKEY_SYM_ESCAPE, NeutralKey::kEscape},
    {TERMKEY_SYM_SPACE, NeutralKey::kSpace},
    {TERMKEY_SYM_TAB, NeutralKey::kTab},
    {TERMKEY_SYM_BACKSPACE, NeutralKey::kBackspace},
    {TERMKEY_SYM_DEL, NeutralKey::kBackspace},
    {TERMKEY_SYM_KPPERIOD, NeutralKey::kKeypadPoint},
    {TERMKEY_SYM_KPMINUS, NeutralKey::kKeypadMinus},
    {TERMKEY_SYM_KPPLUS, NeutralKey::kKeypadPlus},
    {TERMKEY_SYM_KPCOMMA, NeutralKey::kKeypadPlus},
    {TERMKEY_SYM_KPMULT, NeutralKey::kKeypadStar},
    {TERMKEY_SYM_KPDIV, NeutralKey::kKeypadSlash},
    {TERMKEY_SYM_BEGIN, NeutralKey::kKeypadCentre},
};

std::optional<NeutralKey> KeyOfSymbol(TermKeySym symbol) {
  if (symbol >= TERMKEY_SYM_KP0 && symbol <= TERMKEY_SYM_KP9) {
    return KeypadDigit(symbol - TERMKEY_SYM_KP0);
  }
  for (const auto& entry : kSymbolKeys) {
    if (entry.symbol == symbol) return entry.key;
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

std::optional<KeyStroke> TypedCharacter(long codepoint, bool ctrl) {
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
  return platform::CharacterKey(static_cast<char32_t>(codepoint));
}

}  // namespace

std::optional<KeyStroke> PcKeyFor(const TermKeyKey& key) {
  bool ctrl = (key.modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
      return TypedCharacter(key.code.codepoint, ctrl);
    case TERMKEY_TYPE_FUNCTION:
      return FunctionKey(key.code.number, ctrl);
    case TERMKEY_TYPE_KEYSYM:
      if (std::optional<NeutralKey> named = KeyOfSymbol(key.code.sym)) {
        return platform::PcKeyFor(*named, ctrl);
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
