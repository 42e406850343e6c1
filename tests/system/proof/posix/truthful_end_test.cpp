// The built program's exit status and what it says agree, however its end comes: with standard
// output closed or full, the run still names its journal on standard error and ends with 1; a
// stop that comes after the last byte finds the run complete.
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
#include "testkit/state_folder.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;

// How standard output is left to the program.
struct OutputPlace {
  const char* what;
  const char* redirection;  // for the shell
  const char* reason;       // the system's words for the failed write
};

const OutputPlace kOutputs[] = {
    {"closed", ">&-", "Bad file descriptor"},
    {"full", ">/dev/full", "No space left on device"},
};

class LostOutput : public ::testing::TestWithParam<OutputPlace> {
 protected:
  void SetUp() override {
    user_file_ = WriteSampleBoard(board_, 200);
    pristine_ = testkit::ReadFileBytes(user_file_);
  }

  // The program with the arguments, standard output as the case has it.
  testkit::ProcessRun Veltra(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"-c", std::string("exec \"$0\" \"$@\" ") + GetParam().redirection,
                      testkit::built::kVeltra});
    return testkit::RunProcess("/bin/sh", arguments, board_.string(),
                               testkit::StateFolderEnvironment(state_));
  }

  // Standard error says what was lost and why, then the whole summary with the journal and
  // the command that takes the run back.
  void ExpectSummaryOnStandardError(const testkit::ProcessRun& run) {
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(testkit::Unwrapped(run.err).find(
                  std::string("veltra: standard output could not be written (") +
                  GetParam().reason + ")"),
              std::string::npos)
        << run.err;
    EXPECT_NE(testkit::Unwrapped(run.err).find("veltra: journal " +
                                               testkit::JournalFolderIn(state_).string() + "/"),
              std::string::npos)
        << run.err;
    EXPECT_NE(testkit::Unwrapped(run.err).find("veltra: to take it back: veltra --undo "),
              std::string::npos)
        << run.err;
  }

  testkit::TemporaryFolder folder_;
  fs::path board_ = folder_.path() / "board";
  fs::path state_ = folder_.path() / "state";
  fs::path user_file_;
  std::string pristine_;
};

TEST_P(LostOutput, ABatchRunStillNamesItsJournal) {
  testkit::ProcessRun run =
      Veltra({"--levels", "New User,Normal", "--protocols", "S", "--to", "Z"});
  ExpectSummaryOnStandardError(run);
  EXPECT_NE(testkit::Unwrapped(run.err).find(" records changed\n"), std::string::npos) << run.err;
  EXPECT_FALSE(testkit::ReadFileBytes(user_file_) == pristine_);
}

TEST_P(LostOutput, AnUndoStillNamesItsJournal) {
  testkit::ProcessRun batch = testkit::RunProcess(
      testkit::built::kVeltra, {"--levels", "New User,Normal", "--protocols", "S", "--to", "Z"},
      board_.string(), testkit::StateFolderEnvironment(state_));
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  testkit::ProcessRun undo = Veltra({"--undo"});
  ExpectSummaryOnStandardError(undo);
  EXPECT_NE(testkit::Unwrapped(undo.err).find("veltra: undid "), std::string::npos) << undo.err;
  EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
}

TEST_P(LostOutput, AListingOfJournalsSaysItWasNotWritten) {
  testkit::ProcessRun batch = testkit::RunProcess(
      testkit::built::kVeltra, {"--levels", "New User,Normal", "--protocols", "S", "--to", "Z"},
      board_.string(), testkit::StateFolderEnvironment(state_));
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  testkit::ProcessRun listing = Veltra({"--journals"});
  EXPECT_EQ(listing.exit_code, 1) << listing.err;
  EXPECT_NE(
      testkit::Unwrapped(listing.err).find("veltra: cannot write the listing to standard output"),
      std::string::npos)
      << listing.err;
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, LostOutput, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.what); });

// A stop that comes when every record is written, before the pass's final flush, finds a run
// that is complete once the flush is done: it ends with 0 and every picked record changed.
TEST(StopAtTheEnd, ABatchPassStoppedBeforeItsFinalFlushEndsComplete) {
  testkit::TemporaryFolder folder;
  fs::path board = folder.path() / "board";
  fs::path user_file = WriteSampleBoard(board, 200);
  const std::vector<std::string> batch = {"--levels", "New User,Normal", "--protocols", "S", "--to",
                                          "Z",        "--no-journal"};
  testkit::ProcessRun whole = testkit::RunProcess(testkit::built::kVeltra, batch, board.string(),
                                                  testkit::StateFolderEnvironment(folder.path()));
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  const std::string changed = testkit::ReadFileBytes(user_file);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(board);
    user_file = WriteSampleBoard(board, 200);
    std::vector<std::string> held = testkit::StateFolderEnvironment(folder.path());
    held.push_back(testkit::HoldAtVariable(HoldPhase::kPass, kLoopEnd));
    fs::path errors = folder.path() / "errors";
    testkit::BackgroundProcess pass(testkit::built::kVeltraHeld, batch, board.string(), held,
                                    errors.string());
    ASSERT_TRUE(pass.AwaitHeld());
    pass.Signal(signal_number);
    pass.Release();
    EXPECT_EQ(pass.Wait(), 0) << testkit::ReadFileBytes(errors);
    EXPECT_TRUE(testkit::ReadFileBytes(user_file) == changed);
  }
}

// A stop that comes when every byte is taken back, before the final flush, finds an undo that
// is complete once the flush is done: it ends with 0, as its summary says, and the signal
// still waiting does not end the process after the summary.
TEST(StopAtTheEnd, AnUndoStoppedBeforeItsFinalFlushEndsComplete) {
  testkit::TemporaryFolder folder;
  fs::path board = folder.path() / "board";
  fs::path state = folder.path() / "state";
  fs::path user_file = WriteSampleBoard(board, 200);
  const std::string pristine = testkit::ReadFileBytes(user_file);
  const std::vector<std::string> environment = testkit::StateFolderEnvironment(state);
  testkit::ProcessRun pass = testkit::RunProcess(
      testkit::built::kVeltra, {"--levels", "New User,Normal", "--protocols", "S", "--to", "Z"},
      board.string(), environment);
  ASSERT_EQ(pass.exit_code, 0) << pass.err;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    std::vector<std::string> held = environment;
    held.push_back(testkit::HoldAtVariable(HoldPhase::kUndo, kLoopEnd));
    fs::path errors = folder.path() / "errors";
    testkit::BackgroundProcess undo(testkit::built::kVeltraHeld,
                                    {"--board", board.string(), "--undo", "--no-journal"},
                                    board.string(), held, errors.string());
    ASSERT_TRUE(undo.AwaitHeld());
    undo.Signal(signal_number);
    undo.Release();
    EXPECT_EQ(undo.Wait(), 0) << testkit::ReadFileBytes(errors);
    EXPECT_TRUE(testkit::ReadFileBytes(user_file) == pristine);
    // Put the run back for the next stop.
    testkit::WriteFileBytes(user_file, pristine);
    testkit::ProcessRun again = testkit::RunProcess(
        testkit::built::kVeltra, {"--levels", "New User,Normal", "--protocols", "S", "--to", "Z"},
        board.string(), environment);
    ASSERT_EQ(again.exit_code, 0) << again.err;
  }
}

}  // namespace
}  // namespace veltra::proof
