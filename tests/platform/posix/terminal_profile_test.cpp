// What the program takes from TERM, NO_COLOR, VELTRA_CHARSET and the locale before it touches
// the terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "platform/posix/terminal_profile.hpp"

namespace veltra::platform {
namespace {

std::variant<TerminalProfile, std::string> Profile(std::optional<std::string> term,
                                                   std::string codeset = "UTF-8",
                                                   std::optional<std::string> charset = {},
                                                   std::optional<std::string> no_color = {}) {
  // The settings go in as TERM, NO_COLOR, charset, codeset, which is not the order of this
  // helper's parameters. The two optional strings have the same type, so swapping them would still
  // compile.
  return ProfileTerminal({term, no_color, charset, codeset}, -1);
}

TEST(TerminalType, WithoutAKnownTypeTheTerminalIsTakenForAPlainAnsiOne) {
  for (std::optional<std::string> term :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("no-such-terminal")}) {
    auto profile = Profile(term);
    // Has to stop the test on failure, since std::get throws when the variant holds the message
    // instead.
    ASSERT_TRUE(std::holds_alternative<TerminalProfile>(profile)) << term.value_or("(unset)");
    const auto& ansi = std::get<TerminalProfile>(profile);
    EXPECT_EQ(ansi.type, "");
    EXPECT_FALSE(ansi.colours);
    EXPECT_EQ(ansi.keypad_on, "");
    EXPECT_FALSE(ansi.line_drawing.available());
  }
}

// A refusal arrives as the string alternative of the variant. Unlike an unknown type, which gets
// the plain ANSI profile, "dumb" is turned down, and the message has to name the setting at fault
// and what to change.
TEST(TerminalType, ATerminalThatCannotPlaceItsCursorIsRefusedWithWhatToDo) {
  auto profile = Profile("dumb");
  ASSERT_TRUE(std::holds_alternative<std::string>(profile));
  const auto& message = std::get<std::string>(profile);
  EXPECT_NE(message.find("TERM=dumb"), std::string::npos) << message;
  EXPECT_NE(message.find("set TERM"), std::string::npos) << message;
}

TEST(TerminalType, TerminfoGivesColoursKeypadModeAndLineDrawing) {
  struct Case {
    const char* term;
    bool colours;
    const char* keypad_on;
    const char* enter_line_drawing;
  };
  // ESC [?1h and ESC = switch the cursor keys and the keypad to application mode. Line drawing is
  // entered in two ways: ESC ( 0 loads the drawing set in place of the normal one, while 0x0E
  // shifts to a second set.
  const Case cases[] = {
      {"xterm", true, "\x1b[?1h\x1b=", "\x1b(0"},
      {"xterm-256color", true, "\x1b[?1h\x1b=", "\x1b(0"},
      {"screen-256color", true, "\x1b[?1h\x1b=", "\x0e"},
      {"tmux-256color", true, "\x1b[?1h\x1b=", "\x0e"},
      {"linux", true, "", "\x0e"},
      // Its terminfo entry pads with "$<2>", which is never sent.
      {"vt100", false, "\x1b[?1h\x1b=", "\x0e"},
  };
  for (const Case& c : cases) {
    auto profile = Profile(c.term);
    ASSERT_TRUE(std::holds_alternative<TerminalProfile>(profile)) << c.term;
    const auto& known = std::get<TerminalProfile>(profile);
    EXPECT_EQ(known.type, c.term);
    EXPECT_EQ(known.colours, c.colours) << c.term;
    EXPECT_EQ(known.keypad_on, c.keypad_on) << c.term;
    EXPECT_EQ(known.line_drawing.enter, c.enter_line_drawing) << c.term;
    // In the VT100 drawing set 'l' is the upper left corner, and each of these terminals uses the
    // same letter for it.
    EXPECT_EQ(known.line_drawing.For('l'), 'l') << c.term;
    // Padding in the enter string would already fail the exact comparison above; the leave string
    // is only searched for the '$' that starts it.
    EXPECT_EQ(known.line_drawing.leave.find('$'), std::string::npos) << c.term;
  }
  // The table shows this type with colours, so it is the NO_COLOR value in the fourth argument
  // that turns them off.
  EXPECT_FALSE(std::get<TerminalProfile>(Profile("xterm-256color", "UTF-8", {}, "1")).colours);
}

TEST(TerminalCharset, FollowsTheLocaleUnlessVeltraCharsetSaysOtherwise) {
  struct Case {
    const char* codeset;
    std::optional<std::string> chosen;
    Charset charset;
  };
  // Spelling is matched loosely: "utf8" counts as UTF-8, and both "utf-8" and "ASCII" are accepted
  // as choices. Codesets such as KOI8-R, which are neither UTF-8 nor code page 437, fall back to
  // ASCII. A choice wins in either direction: ISO-8859-1 with "utf-8" gives UTF-8, and UTF-8 with
  // "cp437" gives code page 437.
  const Case cases[] = {
      {"UTF-8", {}, Charset::kUtf8},           {"utf8", {}, Charset::kUtf8},
      {"ANSI_X3.4-1968", {}, Charset::kAscii},  // the C locale
      {"ISO-8859-1", {}, Charset::kAscii},     {"KOI8-R", {}, Charset::kAscii},
      {"IBM437", {}, Charset::kCp437},         {"", {}, Charset::kAscii},
      {"ISO-8859-1", "utf-8", Charset::kUtf8}, {"UTF-8", "cp437", Charset::kCp437},
      {"UTF-8", "ASCII", Charset::kAscii},     {"UTF-8", "", Charset::kUtf8},
  };
  for (const Case& c : cases) {
    auto profile = Profile("xterm", c.codeset, c.chosen);
    ASSERT_TRUE(std::holds_alternative<TerminalProfile>(profile)) << c.codeset;
    EXPECT_EQ(std::get<TerminalProfile>(profile).charset, c.charset)
        << c.codeset << " / " << c.chosen.value_or("(unset)");
  }
  // An unknown choice is refused even though the locale alone would have given UTF-8, and the
  // message lists the accepted names.
  auto refused = Profile("xterm", "UTF-8", "latin1");
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_NE(std::get<std::string>(refused).find("utf-8, cp437 or ascii"), std::string::npos);
}

}  // namespace
}  // namespace veltra::platform
