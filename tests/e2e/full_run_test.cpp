// A whole run of the built program in a pseudo-terminal, driven with real key sequences.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "board_builder.hpp"
#include "built_programs.hpp"
#include "file_bytes.hpp"
#include "pty_terminal.hpp"
#include "scratch_folder.hpp"

namespace veltra::testing {
namespace {

constexpr const char* kDown = "\x1b[B";

// The protocol list drops keys typed ahead, as the operator's keyboard would: each key goes
// in only once the program has had time to wait for it.
void SendKey(PtyTerminal& terminal, const char* key) {
  terminal.Send(key);
  terminal.Pump(200ms);
  std::this_thread::sleep_for(100ms);
  terminal.Pump(0ms);
}
namespace layout = board_layout;

TEST(FullRunInATerminal, FromTheTitleBoxToTheCompletionLine) {
  const char* binary = built::kVeltra;
  TemporaryFolder folder;
  Board board;
  board.name = "END TO END BOARD";
  board.AddLevel(20, "Normal").AddLevel(10, "New User").AddLevel(99, "Sysop");
  board.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 2})
      .AddUser({.name = "JANE ROE", .level = "Normal", .protocol = 4})
      .AddUser({.name = "SYSOP", .level = "Sysop", .protocol = 2})
      .AddUser({.name = "NEWBIE", .level = "New User", .protocol = 0});
  std::filesystem::path user_file = board.WriteTo(folder.path());
  std::string before = ReadFileBytes(user_file);

  SpawnOptions options;
  options.directory = folder.path().string();
  options.environment.push_back("PATH=/nonexistent");
  options.environment.push_back("XDG_STATE_HOME=" + (folder.path() / "state").string());
  PtyTerminal terminal(binary, options);
  ASSERT_TRUE(terminal.WaitForText(8, "Please tag security levels to modify", 8000ms));
  EXPECT_TRUE(terminal.WaitForText(6, "END TO END BOARD", 100ms));
  // Levels in number order: New User, Normal, Sysop. Tag New User and Normal.
  terminal.Send(" ");
  terminal.Send(kDown);
  terminal.Send(" ");
  ASSERT_TRUE(terminal.WaitForText(12, "(\u2666)-Normal", 3000ms));
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitForText(8, "Please tag protocols to modify", 3000ms));
  // UNKNOWN is tagged already; add Xmodem (third entry).
  SendKey(terminal, kDown);
  SendKey(terminal, kDown);
  SendKey(terminal, " ");
  ASSERT_TRUE(terminal.WaitForText(13, "(\u2666)  X  Xmodem", 3000ms));
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitForText(10, "Choose a replacement protocol:", 3000ms));
  terminal.Send("z");
  auto status = terminal.WaitForExit(10000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  // The summary after the run scrolls the last screen up by a few rows and stands below it.
  std::string output;
  for (int row = 1; row <= 25; ++row) output += terminal.screen().RowText(row) + "\n";
  std::size_t completion = output.find("Operation is complete - 2 user records were updated.");
  ASSERT_NE(completion, std::string::npos);
  std::size_t summary = output.find("veltra: user file ");
  ASSERT_NE(summary, std::string::npos) << output;
  EXPECT_GT(summary, completion);
  EXPECT_NE(output.find("veltra: 2 records changed", summary), std::string::npos)
      << output.substr(summary);
  EXPECT_NE(
      output.find("veltra: journal " + (folder.path() / "state" / "veltra").string(), summary),
      std::string::npos)
      << output.substr(summary);
  EXPECT_TRUE(terminal.ModesAsFound());

  std::string after = ReadFileBytes(user_file);
  ASSERT_EQ(after.size(), before.size());
  const std::size_t record = board.record_length;
  for (std::size_t i = 0; i < before.size(); ++i) {
    bool expected_change =
        (i == 1 * record + layout::kUserProtocol) || (i == 4 * record + layout::kUserProtocol);
    if (expected_change) {
      EXPECT_EQ(after[i], 9) << "byte " << i;
    } else {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace veltra::testing
