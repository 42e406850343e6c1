// A whole run of the built program in a pseudo-terminal, driven with real key sequences.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "built_programs.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/checks/posix/whole_run_script.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

TEST(FullRunInATerminal, FromTheTitleBoxToTheCompletionLine) {
  TemporaryFolder folder;
  Board board = FourUserBoard("END TO END BOARD");
  std::filesystem::path user_file = board.WriteTo(folder.path());
  // Read before the program starts, as the run rewrites this file and the last check compares the
  // two states.
  std::string before = ReadFileBytes(user_file);

  SpawnOptions options;
  options.directory = folder.path().string();
  // Leaves the current folder as the only place where the board can be found.
  options.environment.push_back("PATH=/nonexistent");
  options.environment.push_back("XDG_STATE_HOME=" + (folder.path() / "state").string());
  PtyTerminal terminal(built::kVeltra, options);
  // Leaves the program waiting at the replacement menu; if the walk fails, the key below would go
  // to some other screen.
  ASSERT_TRUE(WalkToTheReplacementMenu(terminal, board.name, 10000ms, 10000ms));
  terminal.Send("z");
  auto status = terminal.WaitForExit(10000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  // The summary after the run scrolls the last screen up by a few rows and stands below it.
  std::string output = Unwrapped(terminal.screen().Text());
  std::size_t completion = output.find("Operation is complete - 2 user records were updated.");
  ASSERT_NE(completion, std::string::npos) << output;
  std::size_t summary = output.find("veltra: user file ");
  ASSERT_NE(summary, std::string::npos) << output;
  // Offsets grow down the screen, so a larger one means the summary stands below the completion
  // line.
  EXPECT_GT(summary, completion);
  // The search starts at the summary, so the same words higher up on the screen cannot satisfy it.
  EXPECT_NE(output.find("veltra: 2 records changed", summary), std::string::npos)
      << output.substr(summary);
  // Matches the journal's folder and leaves its file name open.
  EXPECT_NE(
      output.find("veltra: journal " + (folder.path() / "state" / "veltra").string(), summary),
      std::string::npos)
      << output.substr(summary);
  EXPECT_TRUE(terminal.ModesAsFound());

  // Compares the file with its bytes from before the run, so a change outside the expected
  // protocol fields fails even when the screen looks right.
  EXPECT_TRUE(OnlyProtocolsChanged(before, ReadFileBytes(user_file), board.record_length,
                                   kWalkRecords, kZmodem));
}

}  // namespace
}  // namespace veltra::testkit
