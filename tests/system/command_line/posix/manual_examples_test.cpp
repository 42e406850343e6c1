// The manual's examples, run as they are printed: each block of EXAMPLES is given to sh with
// the board's folder where the manual says /srv/bbs (and an emulator's drive folder under
// $HOME), and does what the line before it says: the batch run changes the board, the two
// undos take back the run and the one before it; an example that starts the screens finds the
// board and its user file from where it starts (run as a dry run of the batch, no terminal
// being there).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_sample.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/manual_examples.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

class ManualExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    fs::create_directories(board_);
    fs::create_symlink(built::kVeltra, bin_ / "veltra");
    Board board = SampleBoard({.users = 200});
    board.user_folder = ".\\";
    user_file_ = board.WriteTo(board_);
    pristine_ = ReadFileBytes(user_file_);
    // The emulator's drive folder of the board-on-PATH example, its board storing C:\WILDCAT\.
    fs::path dosbox_board = folder_.path() / "dosbox" / "c" / "WILDCAT";
    fs::create_directories(dosbox_board);
    board.user_folder = "C:\\WILDCAT\\";
    board.WriteTo(dosbox_board);
  }

  ProcessRun Run(const std::string& commands) {
    std::string script = Replaced(Replaced(commands, "/srv/bbs/c/WILDCAT", board_.string()),
                                  "/srv/bbs", board_.string());
    return RunProcess("/bin/sh", {"-e", "-c", script}, folder_.path().string(),
                      {"PATH=" + bin_.string() + ":/usr/bin:/bin",
                       "XDG_STATE_HOME=" + (folder_.path() / "state").string(),
                       "HOME=" + folder_.path().string()});
  }

  TemporaryFolder folder_;
  fs::path board_ = folder_.path() / "board";
  fs::path bin_ = folder_.path() / "bin";
  fs::path user_file_;
  std::string pristine_;
};

TEST_F(ManualExamples, DoWhatTheManualSays) {
  std::vector<ManualExample> examples = ExamplesOfManual(built::kManualPage);
  int run = 0;
  for (const ManualExample& example : examples) {
    SCOPED_TRACE(example.said + "\n" + example.commands);
    ++run;
    if (StartsTheScreens(example)) {
      // The screens need a terminal: the same command, made a dry run of the batch, finds the
      // board and its user file as the interactive run would, from where the example starts.
      std::string commands = example.commands.substr(0, example.commands.size() - 1) +
                             " --dry-run --levels Normal --protocols S --to Z\n";
      ProcessRun ran = Run(commands);
      EXPECT_EQ(ran.exit_code, 0) << commands << ran.out << ran.err;
      EXPECT_NE(ran.out.find("records would change"), std::string::npos) << ran.out << ran.err;
      continue;
    }
    if (example.said.starts_with("Undo the newest run")) {
      // A second run for the second undo to take back: Zmodem users to Ymodem.
      ProcessRun second = Run("cd /srv/bbs\nveltra --levels Normal --protocols Z --to Y\n");
      ASSERT_EQ(second.exit_code, 0) << second.err;
    }
    ProcessRun ran = Run(example.commands);
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    if (example.said.starts_with("Change the protocol")) {
      EXPECT_FALSE(ReadFileBytes(user_file_) == pristine_) << "the batch run changed nothing";
    } else if (example.said.starts_with("Undo the newest run")) {
      EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_) << ran.out;
    } else if (example.said.starts_with("Show the version")) {
      EXPECT_TRUE(ran.out.starts_with("veltra ")) << ran.out;
    }
  }
  EXPECT_GE(run, 5) << "the examples the test knows were not found";
}

}  // namespace
}  // namespace veltra::testkit
