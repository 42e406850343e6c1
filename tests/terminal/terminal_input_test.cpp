/*
 * Checks which PC keystrokes, a character with a scan code, come out of the bytes a terminal
 * sends. Decoder pushes the bytes into libtermkey, takes keys out until none is left and passes
 * each through PcKeysFor. ExpectKeys runs a whole table through one decoder, so bytes left over
 * from one case would disturb the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pc_keys.hpp"
#include "platform/terminal_input.hpp"

namespace veltra::platform {
namespace {

// Decodes bytes as a terminal sends them, with the decoder the terminal host uses.
class Decoder {
 public:
  // An abstract instance reads no file descriptor, only bytes pushed into it; the flag makes it
  // take them as UTF-8 whatever the locale.
  Decoder() : keys_(termkey_new_abstract("xterm-256color", TERMKEY_FLAG_UTF8)) {}
  ~Decoder() { termkey_destroy(keys_); }
  // The decoder owns the handle, and a copy would destroy it twice.
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // The keystrokes typed, a lone ESC included (as when no sequence follows in time).
  std::vector<std::optional<KeyStroke>> Decode(const std::string& bytes) {
    termkey_push_bytes(keys_, bytes.data(), bytes.size());
    std::vector<std::optional<KeyStroke>> strokes;
    TermKeyKey key{};
    for (;;) {
      TermKeyResult result = termkey_getkey(keys_, &key);
      // AGAIN means the bytes may begin a longer sequence; forcing settles them as they stand, so
      // a lone "\x1b" becomes Escape.
      if (result == TERMKEY_RES_AGAIN) result = termkey_getkey_force(keys_, &key);
      if (result != TERMKEY_RES_KEY) return strokes;
      std::vector<KeyStroke> typed = PcKeysFor(key);
      // The empty entry keeps a key without a PC keystroke apart from no key at all.
      if (typed.empty()) strokes.push_back(std::nullopt);
      for (KeyStroke stroke : typed) strokes.push_back(stroke);
    }
  }

 private:
  TermKey* keys_;
};

struct KeyCase {
  const char* bytes;
  KeyStroke key;
};

template <std::size_t n>
void ExpectKeys(const KeyCase (&cases)[n]) {
  Decoder decoder;
  for (const KeyCase& c : cases) {
    auto strokes = decoder.Decode(c.bytes);
    ASSERT_EQ(strokes.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(strokes[0], c.key) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TerminalKeys, CursorKeysDecodeInBothCursorKeyModes) {
  // In "\x1b[5;5~" the second 5 is the modifier, 1 plus 4 for Ctrl.
  const KeyCase cases[] = {
      {"\x1b[A", pc_key::kUp},
      {"\x1bOA", pc_key::kUp},
      {"\x1b[B", pc_key::kDown},
      {"\x1bOB", pc_key::kDown},
      {"\x1b[D", pc_key::kLeft},
      {"\x1bOC", pc_key::kRight},
      {"\x1b[5~", pc_key::kPageUp},
      {"\x1b[6~", pc_key::kPageDown},
      {"\x1b[H", pc_key::kHome},
      {"\x1bOH", pc_key::kHome},
      {"\x1b[1~", pc_key::kHome},
      {"\x1b[F", pc_key::kEnd},
      {"\x1bOF", pc_key::kEnd},
      {"\x1b[4~", pc_key::kEnd},
      {"\x1b[5;5~", pc_key::kCtrlPageUp},
      {"\x1b[6;5~", pc_key::kCtrlPageDown},
      {"\x1b[1;5H", pc_key::kCtrlHome},
      {"\x1b[1;5F", pc_key::kCtrlEnd},
      {"\x1b[2~", pc_key::kInsert},
      {"\x1b[3~", pc_key::kDelete},
      {"\x1bOP", pc_key::kF1},
  };
  ExpectKeys(cases);
}

TEST(TerminalKeys, EscapeFollowedQuicklyByAKeyStaysTwoKeys) {
  Decoder decoder;
  // What a terminal sends for ESC then z typed within its wait, or for Alt-z.
  EXPECT_EQ(decoder.Decode("\x1bz"),
            (std::vector<std::optional<KeyStroke>>{pc_key::kEscape, KeyStroke{'z', 0x2C}}));
  EXPECT_EQ(decoder.Decode("\x1b\x1b[B"),
            (std::vector<std::optional<KeyStroke>>{pc_key::kEscape, pc_key::kDown}));
}

TEST(TerminalKeys, TypedCharactersGetTheirUsKeyboardScanCodes) {
  // The scan code names the key, so a, A and Ctrl-A share 0x1E. é and ½ have no key on a US
  // keyboard and get 0 beside their code page 437 character.
  const KeyCase cases[] = {
      {"\r", pc_key::kEnter},
      {" ", pc_key::kSpace},
      {"\x1b", pc_key::kEscape},
      {"a", {'a', 0x1E}},
      {"A", {'A', 0x1E}},
      {"z", {'z', 0x2C}},
      {"1", {'1', 0x02}},
      {"!", {'!', 0x02}},
      {"/", {'/', 0x35}},
      {"\x03", pc_key::kCtrlC},
      {"\x7f", pc_key::kBackspace},
      {"\t", pc_key::kTab},
      {"\x01", {0x01, 0x1E}},
      {"é", {0x82, 0}},
      {"½", {0xAB, 0}},
  };
  ExpectKeys(cases);
}

TEST(TerminalKeys, KeysWithoutAPcKeystrokeAreDropped) {
  Decoder decoder;
  // A mouse report, and a character that code page 437 does not have.
  for (const char* bytes : {"\x1b[M !!", "€"}) {
    auto strokes = decoder.Decode(bytes);
    // The mouse report is six bytes long; had it not been taken as one key, its last characters
    // would add strokes.
    ASSERT_EQ(strokes.size(), 1u) << testing::PrintToString(std::string(bytes));
    EXPECT_FALSE(strokes[0].has_value()) << testing::PrintToString(std::string(bytes));
  }
}

}  // namespace
}  // namespace veltra::platform
