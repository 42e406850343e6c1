/*
 * Runs the whole program on boards built in a scratch folder and compares the user file's bytes
 * before and after. The keys and the planned faults are queued first, because Run goes from start
 * to exit in one call: the level list takes its tags, then the protocol list, then a letter picks
 * the replacement. The tests then read the exit status, the screen rows and the counts of file
 * calls. Together they pin down which records may change, and what stays on disk and on screen
 * when a run fails, is stopped or is cancelled.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "full_run_fixture.hpp"

namespace veltra {
namespace {

using testing::Board;
using testing::ColumnOf;
using testing::FullRun;
using testing::Operation;
using testing::Trimmed;
namespace layout = testing::board_layout;
namespace dos_error = platform::dos_error;

// The first user is record 1, at byte 512; the 512 bytes before it are record 0, which holds no
// user.
constexpr std::size_t kRecord = 512;
// Serves both as the code stored in a user record and as Zmodem's position in the protocol list.
constexpr std::uint8_t kZmodem = 9;

// Levels sorted by number: Twit (0), Normal (1), Sysop (2).
Board LevelsBoard() {
  // Added out of order on purpose: list positions follow the level numbers 5, 10, 90, so a tag at
  // 0 means Twit although it was added last.
  Board board;
  board.AddLevel(10, "Normal").AddLevel(90, "Sysop").AddLevel(5, "Twit");
  return board;
}

// The user records (from 1) that differ between two copies of the user file, each checked
// to differ in the protocol byte only and to hold `code` there.
std::set<int> ChangedRecords(const std::string& before, const std::string& after,
                             std::uint8_t code) {
  // A size mismatch is reported but does not end the check, so the loop below is bounded by both
  // sizes.
  EXPECT_EQ(before.size(), after.size());
  std::set<int> changed;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    // A record rewritten with the byte it already had is not seen here; tests that care about such
    // a write count the write calls.
    if (before[i] == after[i]) continue;
    int record = static_cast<int>(i / kRecord);
    EXPECT_EQ(i % kRecord, layout::kUserProtocol) << "record " << record;
    EXPECT_EQ(static_cast<std::uint8_t>(after[i]), code) << "record " << record;
    changed.insert(record);
  }
  return changed;
}

// Gives each rule of the pass a record that it alone should decide. With Normal, Xmodem and
// UNKNOWN tagged, records 1, 8, 10 and 13 qualify; the others differ in level, status, name or
// protocol. Tests name records by their place here, so a new user belongs at the end.
Board MixedBoard() {
  Board board = LevelsBoard();
  board
      .AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 2})          // 1: changes
      .AddUser({.name = "ANN", .level = "Normal", .protocol = 4})               // 2: Ymodem
      .AddUser({.name = "BOB", .level = "Sysop", .protocol = 2})                // 3: level
      .AddUser({.status = 1, .name = "OLD", .level = "Normal", .protocol = 2})  // 4: status
      .AddUser({.status = -1, .name = "GONE", .level = "Normal", .protocol = 2})
      .AddUser({.name = "", .level = "Normal", .protocol = 2})        // 6: no name
      .AddUser({.name = "NOLEVEL", .level = "", .protocol = 2})       // 7: no level
      .AddUser({.name = "CAROL", .level = "Normal", .protocol = 25})  // 8: unknown code
      .AddUser({.name = "DAVE", .level = "NORMAL", .protocol = 2})    // 9: other case
      .AddUser({.name = "EVE", .level = "Normal", .protocol = 13})    // 10: unassigned slot
      .AddUser({.name = "FRED", .level = "Normal ", .protocol = 2})   // 11: trailing blank
      .AddUser({.name = "GINA", .level = "Normal", .protocol = 9})    // 12: Zmodem, untagged
      .AddUser({.name = "HAL", .level = "Normal", .protocol = 0});    // 13: unknown
  return board;
}

TEST(FullRun, OnlyTaggedLevelsWithTaggedProtocolsChange) {
  FullRun run;
  run.TagInList({1});  // Normal
  run.TagInList({2});  // Xmodem; UNKNOWN stays tagged
  run.Choose('z');
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  // Record 1 matches by its code 2; records 8, 10 and 13 hold 25, 13 and 0, which all count as
  // UNKNOWN.
  EXPECT_EQ(ChangedRecords(run.before, run.After(), kZmodem), (std::set<int>{1, 8, 10, 13}));
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 4 user records were updated.");
  EXPECT_EQ(Trimmed(run.scripted.Row(8)), "Operating on User Records");
  EXPECT_EQ(run.scripted.Attribute(8, 30), 0x1B);
  EXPECT_EQ(run.scripted.Attribute(12, 30), 0x1E);
  // One write for each changed record, then a single commit for the whole pass.
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 4);
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 1);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

TEST(FullRun, UnknownUntaggedLeavesUnknownCodesAlone) {
  FullRun run;
  run.TagInList({1});
  // UNKNOWN starts out tagged, so a space on position 0 takes the tag off, while the same key on
  // position 2 puts one on.
  run.TagInList({0, 2});  // UNKNOWN off, Xmodem on
  run.Choose('z');
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  EXPECT_EQ(ChangedRecords(run.before, run.After(), kZmodem), (std::set<int>{1}));
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 1 user record was updated.");
}

TEST(FullRun, CompletionLineCountsInSingularAndPlural) {
  const std::pair<int, const char*> cases[] = {
      {0, "Operation is complete - 0 user records were updated."},
      {1, "Operation is complete - 1 user record was updated."},
      {2, "Operation is complete - 2 user records were updated."},
  };
  for (const auto& [matching, line] : cases) {
    Board board = LevelsBoard();
    for (int i = 0; i < matching; ++i) {
      board.AddUser({.name = "MATCH" + std::to_string(i), .level = "Twit", .protocol = 1});
    }
    // Has the tagged protocol but an untagged level, so it must not be counted; it also gives the
    // case of 0 matches a user to pass over.
    board.AddUser({.name = "OTHER", .level = "Sysop", .protocol = 1});
    // A fresh run for each case gives it its own folder, key queue and call counts.
    FullRun run;
    run.TagInList({0});
    run.TagInList({0, 1});  // No default only
    run.Choose('a');
    EXPECT_EQ(run.Run(board), 0);
    EXPECT_EQ(Trimmed(run.scripted.Row(12)), line);
    EXPECT_EQ(ChangedRecords(run.before, run.After(), 10).size(),
              static_cast<std::size_t>(matching));
  }
}

TEST(FullRun, TheReplacementItselfTaggedIsRewrittenAndCounted) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ZED", .level = "Sysop", .protocol = kZmodem});
  FullRun run;
  run.TagInList({2});
  run.TagInList({9});
  run.Choose('z');
  EXPECT_EQ(run.Run(board), 0);
  // The byte was Zmodem already, so the file comes out the same; the write count is what shows
  // that the record was rewritten.
  EXPECT_EQ(run.After(), run.before);
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 1 user record was updated.");
}

TEST(FullRun, APartialLastRecordIsLeftAlone) {
  Board board = LevelsBoard();
  board.AddUser({.name = "WHOLE", .level = "Twit", .protocol = 0});
  board.AddUser({.name = "PARTIAL", .level = "Twit", .protocol = 0});
  // Leaves 1535 bytes: records 0 and 1 whole, and record 2 one byte short.
  board.users_raw.truncate_to = 3 * kRecord - 1;
  FullRun run;
  run.TagInList({0});
  // ENTER alone accepts the list as it stands, with UNKNOWN tagged, and protocol 0 falls under it.
  run.TagInList({});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 0);
  EXPECT_EQ(ChangedRecords(run.before, run.After(), 2), (std::set<int>{1}));
  // The size is checked as well, since writing the short record back whole would make the file
  // longer.
  EXPECT_EQ(run.After().size(), 3 * kRecord - 1);
}

TEST(FullRun, AWriteRefusedOnTheFifthMatchEndsTheRunWithTheFirstFourChanged) {
  Board board = LevelsBoard();
  for (int i = 0; i < 8; ++i) {
    board.AddUser({.name = "USER" + std::to_string(i), .level = "Normal", .protocol = 3});
  }
  FullRun run;
  // Faults count calls from 1, and this pass makes one write for each match, so the fifth write is
  // record 5.
  run.faulty.FailNth(Operation::kWrite, 5, dos_error::kAccessDenied);
  run.TagInList({1});
  run.TagInList({3});
  run.Choose('k');
  EXPECT_EQ(run.Run(board), 1);
  // Nothing is rolled back: records written before the failure keep the new code.
  EXPECT_EQ(ChangedRecords(run.before, run.After(), 8), (std::set<int>{1, 2, 3, 4}));
  // 261 is 256 + 5, where 5 is the DOS code for access denied.
  EXPECT_EQ(Trimmed(run.scripted.Row(22)), "ECode error: 261, Element: 7");
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 0);
  // The progress display still shows the record the write failed on.
  EXPECT_EQ(run.scripted.Text(12, 24, 40), " Record Number: 5");
  // Names count from 0 and records from 1, so record 5 is USER4. The label fills columns 24 to 39
  // and the name is padded to 30 columns.
  EXPECT_EQ(run.scripted.Text(14, 24, 69), "   User's Name: USER4" + std::string(25, ' '));
  EXPECT_EQ(run.scripted.Text(16, 24, 49), "Security Level: Normal    ");
  // Shows the code the user had before the change, 3, not the replacement.
  EXPECT_EQ(run.scripted.Text(18, 24, 51), " User Protocol: Xmodem/CRC  ");
  EXPECT_EQ(run.scripted.Attribute(14, 24), 0x1B);
  EXPECT_EQ(run.scripted.Attribute(14, 40), 0x1F);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

TEST(FullRun, ADeviceErrorWhileClosingLeavesTheReportOnTheScreen) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ONE", .level = "Twit", .protocol = 0});
  FullRun run;
  // Two faults in one run: the refused write starts the error path, and the close made on that
  // path then fails as well.
  run.faulty.FailNth(Operation::kWrite, 1, dos_error::kAccessDenied);
  // The two board files read at the start close first, then the user file looked at before
  // the lists; the fourth close is the pass's.
  run.faulty.DeviceErrorNth(Operation::kClose, 4, platform::device_error::kGeneralFailure);
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(22)), "ECode error: 261, Element: 7");
  // The handle is cleared even though its close failed, and the message from the write is still
  // the one shown.
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
  EXPECT_TRUE(run.scripted.host.tones().empty());
}

TEST(FullRun, ProgressFieldsArePaddedSoNoLongerNameShowsThrough) {
  Board board = LevelsBoard();
  board.AddUser({.name = "A RATHER LONG USER NAME X", .level = "Normal", .protocol = 1});
  board.AddUser({.name = "BO", .level = "Twit", .protocol = 1});
  FullRun run;
  // Failing on the second record freezes the display just after BO was drawn over the 25
  // characters of the first name.
  run.faulty.FailNth(Operation::kWrite, 2, dos_error::kAccessDenied);
  run.TagInList({0, 1});
  run.TagInList({1});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 1);
  EXPECT_EQ(run.scripted.Text(14, 40, 70), "BO" + std::string(29, ' '));
  EXPECT_EQ(run.scripted.Text(16, 40, 50), "Twit       ");
}

TEST(FullRun, CommitFailureIsReportedBeforeTheCompletionLine) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ONE", .level = "Twit", .protocol = 0});
  FullRun run;
  // The one write succeeds and the commit after it fails, so the run must not claim completion
  // although the record was handled.
  run.faulty.FailNth(Operation::kCommit, 1, dos_error::kWriteFault);
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(22)), "ECode error: 285, Element: 7");
  EXPECT_EQ(run.scripted.Row(12).find("Operation is complete"), std::string::npos);
}

TEST(FullRun, AStopDuringThePassWaitsForTheRecordInHand) {
  Board board = LevelsBoard();
  for (int i = 0; i < 6; ++i) {
    board.AddUser({.name = "USER" + std::to_string(i), .level = "Twit", .protocol = 0});
  }
  FullRun run;
  // Three checks find no stop, those after records 1 to 3; the check after record 4 reports it, so
  // four records are changed and the last two are not.
  run.scripted.host.StopAfterChecks(3, 15);
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  // A run ended by a signal returns 128 plus its number, here 143.
  EXPECT_EQ(run.Run(board), 128 + 15);
  EXPECT_EQ(ChangedRecords(run.before, run.After(), 2), (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
  // Equal counts show that the early end leaves no file open.
  EXPECT_EQ(run.faulty.Calls(Operation::kClose), run.faulty.Calls(Operation::kOpen));
}

TEST(FullRun, AStopAfterThePassEndsTheClosingPauseAtOnce) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ONE", .level = "Twit", .protocol = 0});
  FullRun run;
  run.scripted.host.StopAfterChecks(1, 15);  // the check after the one record
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  // The status tells of the stop even though the pass had finished and its commit was made.
  EXPECT_EQ(run.Run(board), 128 + 15);
  EXPECT_EQ(ChangedRecords(run.before, run.After(), 2), (std::set<int>{1}));
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 1);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

TEST(FullRun, NothingChosenOrCancelledWritesNothing) {
  FullRun no_levels;
  // Unlike the protocol list, the level list starts with nothing tagged, so ENTER alone chooses no
  // level.
  no_levels.TagInList({});
  EXPECT_EQ(no_levels.Run(MixedBoard()), 0);
  EXPECT_EQ(Trimmed(no_levels.scripted.Row(12)),
            "NO SECURITY LEVELS CHOSEN - EXITING WITH NO CHANGES");

  FullRun cancelled;
  cancelled.TagInList({1});
  cancelled.TagInList({});
  // ESC comes where the replacement letter is expected, after both lists were accepted.
  cancelled.scripted.host.Type(platform::pc_key::kEscape);
  EXPECT_EQ(cancelled.Run(MixedBoard()), 0);
  EXPECT_EQ(Trimmed(cancelled.scripted.Row(12)), "Operation cancelled at SysOp's request");
  for (FullRun* run : {&no_levels, &cancelled}) {
    EXPECT_EQ(run->After(), run->before);
    EXPECT_EQ(run->faulty.Calls(Operation::kWrite), 0);
    // The two files read at the start, and the user file opened to see what it is.
    EXPECT_EQ(run->faulty.Calls(Operation::kOpen), 3);
  }
}

}  // namespace
}  // namespace veltra
