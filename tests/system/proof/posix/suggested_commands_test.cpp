// Each command the program suggests, pasted into sh as it stands on its line, does what the
// line before it says, from any folder: with a board folder and a state folder whose names
// hold a blank, a $, a quote and a control byte, and would run a command of their own if
// pasted unquoted.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "terminal_session.hpp"
#include "testhook/record_hold.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/held_build.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;

// Run unquoted, the name makes a file named PASTED.
const std::string kTrickyName = "a b$(touch PASTED)'q\tx";

// The line after the one that ends with `lead`, as the operator would copy it.
std::string CommandAfter(const std::string& text, const std::string& lead) {
  std::size_t at = text.find(lead + "\n");
  if (at == std::string::npos) return {};
  at += lead.size() + 1;
  return text.substr(at, text.find('\n', at) - at);
}

class SuggestedCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    fs::create_directories(elsewhere_);
    fs::create_symlink(testkit::built::kVeltra, bin_ / "veltra");
    user_file_ = WriteSampleBoard(board_, 200);
    pristine_ = testkit::ReadFileBytes(user_file_);
  }

  std::vector<std::string> Environment() const {
    return {"PATH=" + bin_.string() + ":/usr/bin:/bin", "XDG_STATE_HOME=" + state_.string()};
  }

  testkit::ProcessRun Batch() {
    return testkit::RunProcess(testkit::built::kVeltra,
                               {"--levels", "New User,Normal", "--protocols", "S", "--to", "Z"},
                               board_.string(), Environment());
  }

  // The command given to sh in another folder, as pasted.
  testkit::ProcessRun Paste(const std::string& command) {
    for (char c : command) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "a byte that is no printable ASCII: " << command;
    }
    return testkit::RunProcess("/bin/sh", {"-c", command}, elsewhere_.string(), Environment());
  }

  void ExpectNothingRanOfItsOwn() {
    for (const fs::path& folder : {folder_.path(), board_, elsewhere_}) {
      EXPECT_FALSE(fs::exists(folder / "PASTED")) << folder;
    }
  }

  testkit::TemporaryFolder folder_;
  fs::path board_ = folder_.path() / ("board " + kTrickyName);
  fs::path state_ = folder_.path() / ("state " + kTrickyName);
  fs::path bin_ = folder_.path() / "bin";
  fs::path elsewhere_ = folder_.path() / "elsewhere";
  fs::path user_file_;
  std::string pristine_;
};

TEST_F(SuggestedCommands, TakeItBackUndoesTheRun) {
  testkit::ProcessRun run = Batch();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string command = CommandAfter(run.out, "veltra: to take it back:");
  ASSERT_FALSE(command.empty()) << run.out;
  ASSERT_FALSE(testkit::ReadFileBytes(user_file_) == pristine_);
  testkit::ProcessRun undo = Paste(command);
  EXPECT_EQ(undo.exit_code, 0) << command << "\n" << undo.err;
  EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
  // The undo's own suggestion takes the undo back: the run is in force again.
  std::string redo = CommandAfter(undo.out, "veltra: to take it back:");
  ASSERT_FALSE(redo.empty()) << undo.out;
  testkit::ProcessRun again = Paste(redo);
  EXPECT_EQ(again.exit_code, 0) << redo << "\n" << again.err;
  EXPECT_FALSE(testkit::ReadFileBytes(user_file_) == pristine_);
  ExpectNothingRanOfItsOwn();
}

TEST_F(SuggestedCommands, ToFinishItFinishesAStoppedUndo) {
  ASSERT_EQ(Batch().exit_code, 0);
  std::vector<std::string> held = Environment();
  held.push_back(testkit::HoldAtVariable(HoldPhase::kUndo, 3));
  fs::path errors = folder_.path() / "errors";
  testkit::BackgroundProcess undo(testkit::built::kVeltraHeld, {"--undo"}, board_.string(), held,
                                  errors.string());
  ASSERT_TRUE(undo.AwaitHeld());
  undo.Signal(SIGTERM);
  undo.Release();
  EXPECT_EQ(undo.Wait(), 128 + SIGTERM);
  std::string said = testkit::ReadFileBytes(errors);
  std::string command = CommandAfter(said, "restored so far); to finish it:");
  ASSERT_FALSE(command.empty()) << said;
  testkit::ProcessRun finish = Paste(command);
  EXPECT_EQ(finish.exit_code, 0) << command << "\n" << finish.err;
  EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
  ExpectNothingRanOfItsOwn();
}

}  // namespace
}  // namespace veltra::proof
