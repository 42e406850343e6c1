// The built program on a pseudo-terminal: what its screen looks like, what it leaves behind,
// and how it refuses a terminal it cannot work on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "built_programs.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

std::string Repeat(const std::string& glyph, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += glyph;
  return text;
}

class Veltra : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = built::kVeltra;
    // An empty board directory and no PATH to search: no file of any board is read.
    directory_ = std::filesystem::temp_directory_path() /
                 ("veltra-e2e-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::unique_ptr<PtyTerminal> Start(int rows = 25, int columns = 80,
                                     std::vector<std::string> extra_environment = {},
                                     std::vector<std::string> arguments = {}) {
    SpawnOptions options;
    options.rows = rows;
    options.columns = columns;
    options.directory = directory_.string();
    options.arguments = std::move(arguments);
    options.environment.push_back("PATH=" + directory_.string());
    // The summary goes to a file where a test looks at the screen the run leaves.
    if (errors_to_file_) options.error_file = (directory_ / "stderr").string();
    for (auto& variable : extra_environment) {
      if (variable.starts_with("TERM=")) {
        options.term = variable.substr(5);
      } else {
        options.environment.push_back(variable);
      }
    }
    return std::make_unique<PtyTerminal>(binary_, options);
  }

  // Lets the run end the way it ends in an empty directory: once the error report waits, a
  // key ends the wait.
  static std::optional<ExitStatus> Finish(PtyTerminal& terminal) {
    terminal.WaitUntil(
        [&] {
          return terminal.Ended() ||
                 terminal.screen().Text().find("Program will terminate in 15 seconds") !=
                     std::string::npos;
        },
        20000ms);
    terminal.Send("\r");
    return terminal.WaitForExit(20000ms);
  }

  std::string binary_;
  std::filesystem::path directory_;
  bool errors_to_file_ = false;
};

TEST_F(Veltra, TitleScreenShowsTheFrameInLightCyanOnBlue) {
  auto terminal = Start();
  ASSERT_TRUE(terminal->WaitForText(4, "by Orvelle")) << terminal->screen().RowText(4);
  const VirtualScreen& screen = terminal->screen();
  EXPECT_EQ(screen.RowText(1), "╔" + Repeat("═", 77) + "╗ ");
  EXPECT_EQ(screen.RowText(5), "╠" + Repeat("═", 77) + "╣ ");
  ASSERT_TRUE(terminal->WaitForText(25, "╝"));
  EXPECT_EQ(screen.RowText(25), "╚" + Repeat("═", 77) + "╝ ");
  for (int row : {2, 12, 24}) {
    EXPECT_EQ(screen.Cell(row, 1).glyph, "║") << row;
    EXPECT_EQ(screen.Cell(row, 79).glyph, "║") << row;
  }
  for (auto [row, column] : {std::pair{1, 1}, {2, 40}, {25, 79}}) {
    ScreenCell cell = screen.Cell(row, column);
    EXPECT_EQ(cell.foreground, 11) << row << "," << column;  // attribute 1Bh
    EXPECT_EQ(cell.background, 1) << row << "," << column;
    EXPECT_FALSE(cell.blink);
  }
  auto status = Finish(*terminal);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, 0);
}

TEST_F(Veltra, TheLastScreenStaysAndTheTerminalIsRestored) {
  errors_to_file_ = true;
  auto terminal = Start();
  auto status = Finish(*terminal);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, 0);
  const VirtualScreen& screen = terminal->screen();
  EXPECT_EQ(screen.Cell(1, 1).glyph, "╔");  // no alternate screen was left behind
  EXPECT_NE(screen.RowText(2).find("VELTRA version 1.00"), std::string::npos);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(terminal->ModesAsFound());
  // Text the shell writes next comes in the terminal's own colours.
  const std::string& output = terminal->output();
  EXPECT_NE(output.rfind("\x1b[0m"), std::string::npos);
  EXPECT_GT(output.rfind("\x1b[0m"), output.rfind("\x1b[0;"));
}

// In an empty folder the run waits in the error report; a stop there ends the wait, and the
// run ends as the report said: status 1.
TEST_F(Veltra, SigtermDuringAWaitRestoresTheTerminal) {
  errors_to_file_ = true;
  auto terminal = Start();
  ASSERT_TRUE(terminal->WaitForText(23, "Program will terminate in 15 seconds", 10000ms))
      << terminal->screen().RowText(23);
  ASSERT_FALSE(terminal->WaitForExit(200ms)) << "the run did not wait in the error report";
  terminal->Signal(SIGTERM);
  auto status = terminal->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (ExitStatus{1, 0}));
  EXPECT_TRUE(terminal->ModesAsFound());
  EXPECT_TRUE(terminal->screen().cursor_visible());
  EXPECT_EQ(terminal->screen().Cell(1, 1).glyph, "╔");
}

TEST_F(Veltra, WorksOnAnEightyByTwentyFourTerminal) {
  errors_to_file_ = true;
  auto terminal = Start(24, 80);
  ASSERT_TRUE(terminal->WaitForText(4, "by Orvelle")) << terminal->screen().RowText(4);
  auto status = Finish(*terminal);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, 0);
  const VirtualScreen& screen = terminal->screen();
  EXPECT_EQ(screen.RowText(1), "╔" + Repeat("═", 77) + "╗ ");  // nothing scrolled away
  EXPECT_EQ(screen.Cell(24, 1).glyph, "║");
  EXPECT_EQ(screen.Cell(24, 79).glyph, "║");
  EXPECT_TRUE(terminal->ModesAsFound());
}

// A run that ends in the error report says what it was and where it looked, once the
// terminal is restored.
TEST_F(Veltra, ARunWithoutABoardSaysWhereItLookedAfterTheScreen) {
  errors_to_file_ = true;
  auto terminal = Start();
  auto status = Finish(*terminal);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (ExitStatus{1, 0}));
  std::ifstream errors(directory_ / "stderr");
  std::stringstream text;
  text << errors.rdbuf();
  std::string folder = directory_.string();
  EXPECT_EQ(Unwrapped(text.str()),
            "veltra: error: Unable to locate MAKEWILD.DAT (looked in " + folder +
                ", then along PATH in " + folder +
                ")\nveltra: start veltra in the board's folder, or name that folder "
                "with --board DIR\nveltra: nothing was changed\n");
}

TEST_F(Veltra, ATooSmallTerminalIsRefusedWithTheSizeItNeeds) {
  for (auto [rows, columns] : {std::pair{23, 80}, {25, 79}}) {
    auto terminal = Start(rows, columns);
    auto status = terminal->WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{1, 0}));
    EXPECT_NE(terminal->output().find("80x24"), std::string::npos) << terminal->output();
    EXPECT_EQ(terminal->output().find("╔"), std::string::npos);
    EXPECT_TRUE(terminal->ModesAsFound());
  }
}

TEST_F(Veltra, NoColourWhenAskedOrWhenTheTerminalHasNone) {
  for (const char* variable : {"NO_COLOR=1", "TERM=vt100"}) {
    auto terminal = Start(25, 80, {variable});
    ASSERT_TRUE(terminal->WaitForText(4, "by Orvelle")) << variable;
    ScreenCell corner = terminal->screen().Cell(1, 1);
    EXPECT_EQ(corner.glyph, "╔") << variable;
    EXPECT_EQ(corner.foreground, -1) << variable;
    EXPECT_EQ(corner.background, -1) << variable;
    Finish(*terminal);
  }
}

TEST_F(Veltra, OutputThatIsNotATerminalIsRefused) {
  std::filesystem::path messages = directory_ / "messages.txt";
  std::string command = "'" + binary_ + "' </dev/null >'" + messages.string() + "' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream file(messages);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("terminal"), std::string::npos) << text.str();
}

TEST_F(Veltra, ArgumentsAreRefusedWithTheUsage) {
  auto terminal = Start(25, 80, {}, {"--frobnicate"});
  auto status = terminal->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (ExitStatus{2, 0}));
  EXPECT_NE(terminal->output().find("veltra: unknown option '--frobnicate'\r\n"
                                    "veltra: try 'veltra --help' for more information."),
            std::string::npos)
      << terminal->output();
}

}  // namespace
}  // namespace veltra::testkit
