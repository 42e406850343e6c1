/*
 * Drives whole scripted runs over a small board and checks what each leaves in the user file, on
 * the screen and in the counts of file calls. A test queues its answers before the run, in the
 * order the screens ask: rows to tag in the level list, rows to tag in the protocol list, then the
 * key of the replacement. The run's `before` image and the file afterwards are then compared
 * record by record. Faults and stops are also set beforehand, by the number of the call or check
 * they are to hit, so a change in how often the program writes, closes or checks moves them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/pc_keys.hpp"
#include "testkit/board_run.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/checks/user_records.hpp"

namespace veltra {
namespace {

using testkit::Board;
using testkit::BoardRun;
using testkit::MixedBoard;
using testkit::MixedSelection;
using testkit::Operation;
using testkit::PickedRecords;
using testkit::RewrittenThrough;
using testkit::Selection;
using testkit::SelectionWithoutExternals;
using testkit::Trimmed;
namespace dos_error = platform::dos_error;

constexpr std::size_t kRecord = 512;
// These codes are also rows of the protocol list: the tests tag row 2 for Xmodem and row 9 for
// Zmodem, with UNKNOWN at row 0.
constexpr std::uint8_t kXmodem = 2;
constexpr std::uint8_t kZmodem = 9;

// Levels sorted by number: Twit (0), Normal (1), Sysop (2).
Board LevelsBoard() {
  Board board;
  // Tests tag by row in sorted order, not in the order added here; a further level numbered 7
  // would move Normal from row 1 to row 2.
  board.AddLevel(10, "Normal").AddLevel(90, "Sysop").AddLevel(5, "Twit");
  return board;
}

using Records = std::vector<std::int64_t>;

// Whether the run rewrote the protocol byte of the records the selection picks, up to record
// `through`, and changed nothing else; `picked` are the records it is to pick.
void ExpectRewritten(const BoardRun& run, const Selection& selection, const Records& picked,
                     std::int64_t through = std::numeric_limits<std::int64_t>::max()) {
  // Checks the selection itself against the untouched image, so a selection that picks nothing by
  // mistake cannot pass. `through` does not shorten this list: a stopped run still names all the
  // records it would have picked.
  EXPECT_EQ(PickedRecords(run.before, kRecord, selection), picked);
  EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kRecord, selection, through));
}

TEST(FullRun, OnlyTaggedLevelsWithTaggedProtocolsChange) {
  BoardRun run;
  run.TagInList({1});  // Normal
  run.TagInList({2});  // Xmodem; UNKNOWN stays tagged
  run.Choose('z');
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  ExpectRewritten(run, MixedSelection(), {1, 3, 5, 7, 9, 10});
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 6 user records were updated.");
  EXPECT_EQ(Trimmed(run.scripted.Row(8)), "Operating on User Records");
  EXPECT_EQ(run.scripted.Attribute(8, 30), 0x1B);
  EXPECT_EQ(run.scripted.Attribute(12, 30), 0x1E);
  // One write for each of the six picked records, then a single commit for the whole pass.
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 6);
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 1);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

TEST(FullRun, UnknownUntaggedLeavesUnknownCodesAlone) {
  BoardRun run;
  run.TagInList({1});
  // Tagging toggles, and UNKNOWN starts tagged, so naming row 0 switches it off. Records 3, 5 and
  // 7 of the test above drop out, leaving three.
  run.TagInList({0, 2});  // UNKNOWN off, Xmodem on
  run.Choose('z');
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  ExpectRewritten(run, SelectionWithoutExternals({"Normal"}, {kXmodem}, kZmodem), {1, 9, 10});
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 3 user records were updated.");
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
    // Its protocol is tagged, so its level alone keeps it out of the count.
    board.AddUser({.name = "OTHER", .level = "Sysop", .protocol = 1});
    BoardRun run;
    run.TagInList({0});
    run.TagInList({0, 1});  // No default only
    run.Choose('a');
    EXPECT_EQ(run.Run(board), 0);
    EXPECT_EQ(Trimmed(run.scripted.Row(12)), line);
    Records picked;
    // The matching users are added first and users start at record 1, so with two matches the
    // picked records are 1 and 2.
    for (int n = 1; n <= matching; ++n) picked.push_back(n);
    ExpectRewritten(run, SelectionWithoutExternals({"Twit"}, {1}, 10), picked);
  }
}

TEST(FullRun, TheReplacementItselfTaggedIsRewrittenAndCounted) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ZED", .level = "Sysop", .protocol = kZmodem});
  BoardRun run;
  run.TagInList({2});
  run.TagInList({9});
  run.Choose('z');
  EXPECT_EQ(run.Run(board), 0);
  // The file ends up identical, yet the record is written and counted: the total tells records
  // handled, not bytes that differ. Skipping equal values would turn the 1 into 0.
  EXPECT_EQ(run.After(), run.before);
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 1 user record was updated.");
}

TEST(FullRun, APartialLastRecordIsLeftAlone) {
  Board board = LevelsBoard();
  board.AddUser({.name = "WHOLE", .level = "Twit", .protocol = 0});
  board.AddUser({.name = "PARTIAL", .level = "Twit", .protocol = 0});
  // One byte short of three records, 1535 bytes: records 0 and 1 are whole, and record 2 has only
  // 511 bytes.
  board.users_raw.truncate_to = 3 * kRecord - 1;
  BoardRun run;
  run.TagInList({0});
  // With no row toggled, only UNKNOWN is tagged, and it takes protocol code 0.
  run.TagInList({});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 0);
  ExpectRewritten(run, SelectionWithoutExternals({"Twit"}, {0}, kXmodem), {1});
}

TEST(FullRun, ADeviceErrorWhileClosingLeavesTheReportOnTheScreen) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ONE", .level = "Twit", .protocol = 0});
  BoardRun run;
  // The failed write gives the report, 261; the later fault in closing must neither replace it nor
  // leave the handle set.
  run.faulty.FailNth(Operation::kWrite, 1, dos_error::kAccessDenied);
  // The two board files read at the start close first, then the user file looked at before
  // the lists; the fourth close is the pass's.
  run.faulty.DeviceErrorNth(Operation::kClose, 4, platform::device_error::kGeneralFailure);
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(22)), "ECode error: 261, Element: 7");
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
  EXPECT_TRUE(run.scripted.host.tones().empty());
}

TEST(FullRun, ProgressFieldsArePaddedSoNoLongerNameShowsThrough) {
  Board board = LevelsBoard();
  board.AddUser({.name = "A RATHER LONG USER NAME X", .level = "Normal", .protocol = 1});
  board.AddUser({.name = "BO", .level = "Twit", .protocol = 1});
  BoardRun run;
  // Failing the second write ends the run with BO's fields still on the screen, after the longer
  // name and level were shown in the same place.
  run.faulty.FailNth(Operation::kWrite, 2, dos_error::kAccessDenied);
  run.TagInList({0, 1});
  run.TagInList({1});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 1);
  // Columns 40 to 70 are 31 wide: two letters and 29 blanks. The level field, 40 to 50, is 11
  // wide: four letters and seven blanks.
  EXPECT_EQ(run.scripted.Text(14, 40, 70), "BO" + std::string(29, ' '));
  EXPECT_EQ(run.scripted.Text(16, 40, 50), "Twit       ");
}

TEST(FullRun, CommitFailureIsReportedBeforeTheCompletionLine) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ONE", .level = "Twit", .protocol = 0});
  BoardRun run;
  run.faulty.FailNth(Operation::kCommit, 1, dos_error::kWriteFault);
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  EXPECT_EQ(run.Run(board), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(22)), "ECode error: 285, Element: 7");
  // The completion line may appear only once the commit has succeeded, since it tells the operator
  // the changes are made.
  EXPECT_EQ(run.scripted.Row(12).find("Operation is complete"), std::string::npos);
}

TEST(FullRun, AStopDuringThePassWaitsForTheRecordInHand) {
  Board board = LevelsBoard();
  for (int i = 0; i < 6; ++i) {
    board.AddUser({.name = "USER" + std::to_string(i), .level = "Twit", .protocol = 0});
  }
  BoardRun run;
  // Windows of one record: the stop may come between any two records.
  run.program().options.pass_window_bytes = 1;
  run.scripted.host.StopAfterChecks(3, 15);
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  // A stopped run returns 128 plus the signal number, here 143.
  EXPECT_EQ(run.Run(board), 128 + 15);
  // All six records match, but only those up to 4 may differ from before; 5 and 6 must be
  // untouched.
  ExpectRewritten(run, SelectionWithoutExternals({"Twit"}, {0}, kXmodem), {1, 2, 3, 4, 5, 6}, 4);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
  // Equal counts show that the stop left no file open, including those opened before the pass.
  EXPECT_EQ(run.faulty.Calls(Operation::kClose), run.faulty.Calls(Operation::kOpen));
}

TEST(FullRun, AStopAfterThePassEndsTheClosingPauseAtOnce) {
  Board board = LevelsBoard();
  board.AddUser({.name = "ONE", .level = "Twit", .protocol = 0});
  BoardRun run;
  run.scripted.host.StopAfterChecks(1, 15);  // the check after the one record
  run.TagInList({0});
  run.TagInList({});
  run.Choose('x');
  // The stop came after the completion line: the run had ended as the screen says.
  EXPECT_EQ(run.Run(board), 0);
  ExpectRewritten(run, SelectionWithoutExternals({"Twit"}, {0}, kXmodem), {1});
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 1);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

TEST(FullRun, NothingChosenOrCancelledWritesNothing) {
  BoardRun no_levels;
  // Levels start untagged, unlike UNKNOWN, so an empty answer chooses none and the run ends
  // without needing a protocol or replacement.
  no_levels.TagInList({});
  EXPECT_EQ(no_levels.Run(MixedBoard()), 0);
  EXPECT_EQ(Trimmed(no_levels.scripted.Row(12)),
            "NO SECURITY LEVELS CHOSEN - EXITING WITH NO CHANGES");

  BoardRun cancelled;
  cancelled.TagInList({1});
  cancelled.TagInList({});
  // Escape stands where the replacement key would, after both lists are answered.
  cancelled.scripted.host.Type(platform::pc_key::kEscape);
  EXPECT_EQ(cancelled.Run(MixedBoard()), 0);
  EXPECT_EQ(Trimmed(cancelled.scripted.Row(12)), "Operation cancelled at SysOp's request");
  for (BoardRun* run : {&no_levels, &cancelled}) {
    EXPECT_EQ(run->After(), run->before);
    EXPECT_EQ(run->faulty.Calls(Operation::kWrite), 0);
    // The two files read at the start, and the user file opened to see what it is.
    EXPECT_EQ(run->faulty.Calls(Operation::kOpen), 3);
  }
}

}  // namespace
}  // namespace veltra
