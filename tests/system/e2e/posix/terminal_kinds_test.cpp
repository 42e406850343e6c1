// Whole runs of the built program on the terminals and locales it meets: each TERM with each
// character set, the bytes it sends checked and the keys it decodes tried, up to a stop with
// Ctrl-C before the pass.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/checks/posix/whole_run_script.hpp"

namespace veltra::testkit {
namespace {

struct TerminalKind {
  const char* name;                 // for the test's name
  std::optional<std::string> term;  // nullopt: TERM unset
  // What the terminal sends for Down while the program has its keypad in application mode.
  const char* down;
  bool line_drawing;  // terminfo gives its line-drawing set
};

struct LocaleKind {
  const char* name;
  std::string lang;
  std::string locale_path;
  bool utf8;
};

const TerminalKind kTerminals[] = {
    {"xterm", "xterm", "\x1bOB", true},
    {"xterm_256color", "xterm-256color", "\x1bOB", true},
    {"screen_256color", "screen-256color", "\x1bOB", true},
    {"tmux_256color", "tmux-256color", "\x1bOB", true},
    {"linux", "linux", "\x1b[B", true},  // its terminfo has no keypad mode
    {"vt100", "vt100", "\x1bOB", true},
    {"dumb", "dumb", "", false},
    {"unknown", "no-such-terminal", "\x1b[B", false},
    {"unset", std::nullopt, "\x1b[B", false},
};

std::vector<LocaleKind> Locales() {
  return {{"C_UTF_8", "C.UTF-8", "", true},
          {"C", "C", "", false},
          {"Latin_1", VELTRA_LATIN1_LOCALE, VELTRA_LOCALE_PATH, false}};
}

using Kind = std::tuple<TerminalKind, LocaleKind>;

class OnEveryTerminal : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    board_.AddLevel(10, "New User").AddLevel(20, "Normal");
    board_.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 2});
    user_file_ = board_.WriteTo(folder_.path());
  }

  std::unique_ptr<PtyTerminal> Start() {
    const auto& [terminal, locale] = GetParam();
    SpawnOptions options;
    options.term = terminal.term;
    options.lang = locale.lang;
    options.locale_path = locale.locale_path;
    options.terminal_utf8 = locale.utf8;
    options.directory = folder_.path().string();
    options.environment = {"PATH=/nonexistent",
                           "XDG_STATE_HOME=" + (folder_.path() / "state").string()};
    return std::make_unique<PtyTerminal>(built::kVeltra, options);
  }

  TemporaryFolder folder_;
  Board board_;
  std::filesystem::path user_file_;
};

// The bytes a terminal of an 8-bit character set may get: printable ASCII, and ESC, SO and
// SI for the program's sequences and the terminal's own line drawing; nothing that a Latin-1
// terminal reads as a C1 control.
::testing::AssertionResult AsciiOnly(const std::string& output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    auto byte = static_cast<unsigned char>(output[i]);
    bool allowed = (byte >= 0x20 && byte < 0x7F) || byte == 0x1B || byte == 0x0E || byte == 0x0F ||
                   byte == '\r' || byte == '\n' || byte == '\a';
    if (!allowed) return ::testing::AssertionFailure() << "byte " << int(byte) << " at " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST_P(OnEveryTerminal, ShowsTheFrameAndDecodesTheKeys) {
  const auto& [terminal_kind, locale] = GetParam();
  std::string before = ReadFileBytes(user_file_);
  auto terminal = Start();
  if (terminal_kind.term == "dumb") {
    // Refused before the terminal is touched, with what to do.
    EXPECT_EQ(terminal->WaitForExit(), (ExitStatus{1, 0}));
    EXPECT_NE(terminal->output().find("TERM=dumb"), std::string::npos) << terminal->output();
    EXPECT_EQ(terminal->output().find("veltra: veltra"), std::string::npos) << terminal->output();
    EXPECT_EQ(terminal->output().find("\x1b["), std::string::npos) << terminal->output();
    EXPECT_TRUE(terminal->ModesAsFound());
    return;
  }
  ASSERT_TRUE(terminal->WaitForText(8, "Please tag security levels to modify", 8000ms))
      << terminal->screen().RowText(8);
  const VirtualScreen& screen = terminal->screen();
  // The frame's corner: the box glyph itself in UTF-8; the terminal's line drawing where
  // terminfo has it; a plain stand-in for a terminal it does not know.
  std::string corner = locale.utf8 ? "╔" : terminal_kind.line_drawing ? "┌" : "+";
  std::string other_corner = locale.utf8 ? "╗" : terminal_kind.line_drawing ? "┐" : "+";
  EXPECT_EQ(screen.Cell(1, 1).glyph, corner);
  EXPECT_EQ(screen.Cell(1, 79).glyph, other_corner);
  EXPECT_NE(screen.RowText(2).find("VELTRA version 1.00"), std::string::npos);
  if (!locale.utf8) {
    EXPECT_TRUE(AsciiOnly(terminal->output()));
  }

  // Down and space tag the second level; keypad ENTER does not end the list, ENTER does.
  terminal->Send(terminal_kind.down);
  terminal->Send(" ");
  EXPECT_TRUE(terminal->WaitUntil(
      [&] {
        return screen.RowText(12).find("-Normal") != std::string::npos &&
               screen.RowText(12).find("( )") == std::string::npos;
      },
      3000ms))
      << screen.RowText(12);
  // The list acts on keys in turn: once SPACE after it has taken Normal's tag off and the next
  // has put it back, the keypad ENTER before them has been acted on.
  terminal->Send("\x1bOM");
  EXPECT_TRUE(SendAndAwaitRowChange(*terminal, " ", 12, 3000ms)) << screen.RowText(12);
  EXPECT_TRUE(SendAndAwaitRowChange(*terminal, " ", 12, 3000ms)) << screen.RowText(12);
  EXPECT_NE(screen.RowText(8).find("Please tag security levels"), std::string::npos);
  // The keypad's 8 in application mode moves up as the PC keypad's did (its scan code is Up's):
  // SPACE then tags New User, on the row above.
  terminal->Send("\x1bOx");
  EXPECT_TRUE(SendAndAwaitRowChange(*terminal, " ", 11, 3000ms)) << screen.RowText(11);
  EXPECT_EQ(screen.RowText(12).find("( )"), std::string::npos) << screen.RowText(12);
  terminal->Send("\r");
  EXPECT_TRUE(terminal->WaitForText(8, "Please tag protocols to modify", 3000ms))
      << screen.RowText(8);
  terminal->Send("\x03");
  EXPECT_EQ(terminal->WaitForExit(), (ExitStatus{130, 0}));
  EXPECT_TRUE(terminal->LeftAsFound());
  if (!locale.utf8) {
    EXPECT_TRUE(AsciiOnly(terminal->output()));
  }
  EXPECT_EQ(ReadFileBytes(user_file_), before);
}

INSTANTIATE_TEST_SUITE_P(TermAndLocale, OnEveryTerminal,
                         ::testing::Combine(::testing::ValuesIn(kTerminals),
                                            ::testing::ValuesIn(Locales())),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace veltra::testkit
