// Every call of a whole run, failed in turn: a batch pass and then a bare --undo on a small
// board, the n-th call of either seam (the DOS services, the journal's files) failing, for
// n = 1, 2, 3 ... until a run no longer reaches the n-th call. The scripted machine and the
// journal's still clock make the calls come in the same order every time. After each run the
// user file is as it was, or a bare --undo, run for as long as it finds something to take
// back, gives the file back byte for byte; and no lock file is left once a run without a
// fault has ended (one whose removal failed is taken over by that run).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/board_run.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/call_sweep.hpp"
#include "testkit/checks/command_run.hpp"
#include "testkit/checks/lock_files.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/state_folder.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = 0;
  std::string err;
};

class FaultSweep : public ::testing::Test {
 protected:
  // A fresh board and an empty state folder.
  void Reset() {
    fs::remove_all(scratch_.path() / "board");
    fs::remove_all(state_);
    fs::create_directories(board_);
    user_file_ = MixedBoard().WriteTo(board_);
    pristine_ = ReadFileBytes(user_file_);
  }

  // One run of the command on the board, its calls counted in the sweep when one is given.
  Ran Run(CommandLine command, CallSweep* sweep) {
    BoardRun run(board_, StateFolderEnvironment(state_));
    if (sweep != nullptr) {
      run.faulty.JoinSweep(*sweep, platform::dos_error::kGeneralFailure);
      run.faulty_journal.JoinSweep(*sweep, EIO);
    }
    CommandResult result = RunCommand(run, command);
    return {result.status, result.out + result.err};
  }

  static CommandLine Pass() { return BatchCommand("Normal", "?,X", "Z"); }

  static CommandLine BareUndo() {
    CommandLine command;
    command.request = CommandRequest::kUndo;
    command.undo_journal = std::string();
    return command;
  }

  // Bare undos, without faults, until one finds nothing to take back; the file is then the
  // original.
  void ExpectUndoneToTheOriginal(int n, const std::string& history) {
    constexpr int kMostUndos = 4;
    for (int undos = 0; undos < kMostUndos; ++undos) {
      Ran undo = Run(BareUndo(), nullptr);
      if (undo.status != 0) {
        EXPECT_NE(undo.err.find("nothing to undo"), std::string::npos)
            << "call " << n << ": " << undo.err << history;
        break;
      }
    }
    EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_)
        << "call " << n << " failed: the undos did not give the file back" << history;
  }

  TemporaryFolder scratch_;
  fs::path board_ = scratch_.path() / "board";
  fs::path state_ = scratch_.path() / "state";
  fs::path user_file_;
  std::string pristine_;
};

TEST_F(FaultSweep, AFailureAtAnyCallLeavesTheFileAsItWasOrUndoable) {
  CallSweep sweep;
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    Reset();
    sweep.FailCall(n);
    Ran pass = Run(Pass(), &sweep);
    Ran undo = Run(BareUndo(), &sweep);
    if (!sweep.Reached()) {
      EXPECT_EQ(pass.status, 0) << pass.err;
      EXPECT_EQ(undo.status, 0) << undo.err;
      break;
    }
    std::string history = "\npass (" + std::to_string(pass.status) + "):\n" + pass.err + "undo (" +
                          std::to_string(undo.status) + "):\n" + undo.err;
    // A failed call is reported: never a run that says it did what it did not.
    if (sweep.Calls() >= n && pass.status == 0 && undo.status == 0) {
      EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_) << "call " << n << history;
    }
    if (ReadFileBytes(user_file_) != pristine_) ExpectUndoneToTheOriginal(n, history);
    if (!LockFilesUnder(scratch_.path()).empty()) Run(BareUndo(), nullptr);
    EXPECT_TRUE(LockFilesUnder(scratch_.path()).empty()) << "call " << n << history;
    if (HasFailure()) break;
  }
  // The sweep went through the pass and into the undo.
  EXPECT_GT(n, 20);
}

}  // namespace
}  // namespace veltra::testkit
