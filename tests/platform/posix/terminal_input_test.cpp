#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "platform/pc_keys.hpp"
#include "platform/posix/terminal_input.hpp"

namespace veltra::platform {
namespace {

// Decodes bytes as a terminal sends them, with the decoder the terminal host uses.
class Decoder {
 public:
  explicit Decoder(const std::string& terminal_type = "xterm-256color") : keys_(terminal_type) {}

  // The keystrokes typed, a lone ESC included (as when no sequence follows in time).
  std::vector<std::optional<KeyStroke>> Decode(const std::string& bytes) {
    keys_.Push(bytes);
    std::vector<std::optional<KeyStroke>> strokes;
    TermKeyKey key{};
    for (;;) {
      TermKeyResult result = keys_.Next(key, false);
      if (result == TERMKEY_RES_AGAIN) result = keys_.Next(key, true);
      if (result != TERMKEY_RES_KEY) return strokes;
      std::vector<KeyStroke> typed = PcKeysFor(key);
      if (typed.empty()) strokes.push_back(std::nullopt);
      for (KeyStroke stroke : typed) strokes.push_back(stroke);
    }
  }

 private:
  KeyDecoder keys_;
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

// The keypad's ENTER keeps its own scan code (E0h), which the lists do not take for ENTER,
// whichever name the terminal's terminfo gives ESC O M; the main ENTER stays ENTER.
class KeypadEnter : public ::testing::TestWithParam<const char*> {};

TEST_P(KeypadEnter, KeepsItsScanCodeUnderEveryTerminalType) {
  Decoder decoder(GetParam());
  const KeyStroke keypad_enter{0x0D, 0xE0};
  EXPECT_EQ(decoder.Decode("\x1bOM"), (std::vector<std::optional<KeyStroke>>{keypad_enter}));
  EXPECT_EQ(decoder.Decode("\r"), (std::vector<std::optional<KeyStroke>>{pc_key::kEnter}));
  EXPECT_EQ(decoder.Decode("\x1bOA"), (std::vector<std::optional<KeyStroke>>{pc_key::kUp}));
  // ESC typed just before ENTER is ESC and ENTER, not the keypad's key.
  EXPECT_EQ(decoder.Decode("\x1b\r"),
            (std::vector<std::optional<KeyStroke>>{pc_key::kEscape, pc_key::kEnter}));
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeypadEnter,
                         ::testing::Values("xterm", "xterm-256color", "screen-256color",
                                           "tmux-256color", "linux", "vt100", "no-such-terminal",
                                           ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (char c : std::string(info.param)) name += std::isalnum(c) ? c : '_';
                           return name.empty() ? std::string("unset") : name;
                         });

// The keypad in application mode, which the host asks the terminal for: every key gives the
// digit or sign with the PC keypad's scan code, so 8 moves up the lists as on the PC, whatever
// the terminal's terminfo calls the sequence (vt100's names most of them F5-F10).
class ApplicationKeypad : public ::testing::TestWithParam<const char*> {};

TEST_P(ApplicationKeypad, KeysGiveThePcKeypadsCodes) {
  const KeyCase cases[] = {
      {"\x1bOp", {'0', 0x52}}, {"\x1bOq", {'1', 0x4F}},  {"\x1bOr", {'2', 0x50}},
      {"\x1bOs", {'3', 0x51}}, {"\x1bOt", {'4', 0x4B}},  {"\x1bOu", {'5', 0x4C}},
      {"\x1bOv", {'6', 0x4D}}, {"\x1bOw", {'7', 0x47}},  {"\x1bOx", {'8', 0x48}},
      {"\x1bOy", {'9', 0x49}}, {"\x1bOM", {0x0D, 0xE0}}, {"\x1bOn", {'.', 0x53}},
      {"\x1bOm", {'-', 0x4A}}, {"\x1bOk", {'+', 0x4E}},  {"\x1bOl", {'+', 0x4E}},
      {"\x1bOj", {'*', 0x37}}, {"\x1bOo", {'/', 0xE0}},
  };
  Decoder decoder(GetParam());
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decoder.Decode(c.bytes), (std::vector<std::optional<KeyStroke>>{c.key}))
        << GetParam() << " " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TerminalKeys, AKeypadSequenceSplitBetweenReadsIsOneKey) {
  KeyDecoder keys("vt100");
  TermKeyKey key{};
  keys.Push("\x1bO");
  EXPECT_EQ(keys.Next(key, false), TERMKEY_RES_AGAIN);
  keys.Push("x");
  ASSERT_EQ(keys.Next(key, false), TERMKEY_RES_KEY);
  EXPECT_EQ(PcKeysFor(key), (std::vector<KeyStroke>{{'8', 0x48}}));
}

TEST(TerminalKeys, AKeypadKeyAfterASequenceLibtermkeyDoesNotKnowIsStillTheKeypads) {
  Decoder decoder;
  // A terminal's answer to a device-attributes query, then keypad 8.
  EXPECT_EQ(decoder.Decode("\x1b[?1;2c\x1bOx"),
            (std::vector<std::optional<KeyStroke>>{std::nullopt, KeyStroke{'8', 0x48}}));
  EXPECT_EQ(decoder.Decode("\x1bOx"), (std::vector<std::optional<KeyStroke>>{{{'8', 0x48}}}));
}

// In numeric mode the keypad sends what the main keys send: with Num Lock off the cursor
// keys' sequences, which give the cursor keys' scan codes that the digits share, and for 5 a
// sequence of its own; with Num Lock on the digit and CR, which are the main row's keys.
TEST_P(ApplicationKeypad, NumericKeypadGivesTheCursorKeysAndTheCentre) {
  const KeyCase cases[] = {
      {"\x1b[A", pc_key::kUp},      {"\x1b[B", pc_key::kDown},
      {"\x1b[5~", pc_key::kPageUp}, {"\x1b[6~", pc_key::kPageDown},
      {"\x1b[H", pc_key::kHome},    {"\x1b[F", pc_key::kEnd},
      {"\x1b[E", {0, 0x4C}},        {"\x1bOE", {0, 0x4C}},
      {"\x1b[G", {0, 0x4C}},        {"8", {'8', 0x09}},
      {"\r", pc_key::kEnter},
  };
  Decoder decoder(GetParam());
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decoder.Decode(c.bytes), (std::vector<std::optional<KeyStroke>>{c.key}))
        << GetParam() << " " << testing::PrintToString(std::string(c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, ApplicationKeypad,
                         ::testing::Values("xterm", "xterm-256color", "vt100", "vt220", "linux",
                                           "screen-256color", "rxvt-unicode", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (char c : std::string(info.param)) name += std::isalnum(c) ? c : '_';
                           return name.empty() ? std::string("unset") : name;
                         });

TEST(TerminalKeys, KeysWithoutAPcKeystrokeAreDropped) {
  Decoder decoder;
  // A mouse report, and a character that code page 437 does not have.
  for (const char* bytes : {"\x1b[M !!", "€"}) {
    auto strokes = decoder.Decode(bytes);
    ASSERT_EQ(strokes.size(), 1u) << testing::PrintToString(std::string(bytes));
    EXPECT_FALSE(strokes[0].has_value()) << testing::PrintToString(std::string(bytes));
  }
}

}  // namespace
}  // namespace veltra::platform
