// The pass looks at the user file a window of many records at a time. Whatever it decides in a
// window, a fault of the disk, a file that grows or is cut, and the end of the file must come
// out as they would with one read per record, on any side of a window's edge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosfile/device_error_guard.hpp"
#include "testkit/board_run.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/checks/user_records.hpp"

namespace veltra::testkit {
namespace {

namespace dos_error = platform::dos_error;
namespace device_error = platform::device_error;

// The windows these tests ask for, and records of the mixed board to a window.
constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr std::int64_t kWindowRecords = static_cast<std::int64_t>(kWindowBytes / kMixedRecord);

// A run of the mixed selection with windows of kWindowBytes.
struct WindowedRun : BoardRun {
  WindowedRun() {
    program().options.pass_window_bytes = kWindowBytes;
    TypeMixedSelection(*this);
  }
};

// The mixed board's users again and again: `copies` times its 16 records.
Board LongMixedBoard(int copies) {
  Board board = MixedBoard();
  board.users_raw = {};  // its patches are laid out for 16 records
  std::vector<BoardUser> users = board.users;
  for (int copy = 1; copy < copies; ++copy) {
    board.users.insert(board.users.end(), users.begin(), users.end());
  }
  return board;
}

std::size_t RecordStart(std::int64_t n) {
  return static_cast<std::size_t>(n) * kMixedRecord;
}

// Whether the pass shows user record n: in use, with a name and a level.
bool Examined(const std::string& file, std::int64_t n) {
  const char* record = file.data() + RecordStart(n);
  auto length = [&](std::size_t at) { return static_cast<unsigned char>(record[at]); };
  bool in_use = record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0;
  return in_use && length(4) >= 1 && length(4) <= 25 && length(124) >= 1 && length(124) <= 10;
}

// The last record up to n that the pass shows.
std::int64_t LastExaminedThrough(const std::string& file, std::int64_t n) {
  while (n > 0 && !Examined(file, n)) --n;
  return n;
}

std::string ShownRecordNumber(const BoardRun& run) {
  std::string row = run.scripted.Row(12);
  std::size_t label = row.find("Record Number: ");
  if (label == std::string::npos) return "";
  return Trimmed(row.substr(label + 15, 10));
}

void Append(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

TEST(PassWindows, ABoardOfManyWindowsIsReadOneWindowAtATime) {
  Board board = LongMixedBoard(40);  // 640 records, over four window edges
  const std::int64_t records = 16 * 40;
  ASSERT_GT(records, 2 * kWindowRecords);
  const int reads_before = ReadsBeforeUserFile(board);
  WindowedRun run;
  EXPECT_EQ(run.Run(board), 0);
  const std::vector<std::int64_t> picked =
      PickedRecords(run.before, kMixedRecord, MixedSelection());
  EXPECT_EQ(
      Trimmed(run.scripted.Row(12)),
      "Operation is complete - " + std::to_string(picked.size()) + " user records were updated.");
  EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(), records));
  // The header and a window open per window: no read per record, and no second look before
  // a write, which is a compare-and-swap of the one byte.
  const std::int64_t windows = (records + kWindowRecords - 1) / kWindowRecords;
  EXPECT_EQ(run.faulty.Calls(Operation::kRead) - reads_before, 1 + windows);
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), static_cast<int>(picked.size()));
  // The size asked before and after the writes of each window, and once more at the end.
  EXPECT_EQ(run.faulty.Calls(Operation::kFileSize), 2 * windows + 1);
}

struct BadSpot {
  const char* what;
  std::int64_t record;
  bool device_error;
};

// A bad spot in any record of any block: the report gives the code a read of that record
// alone gets, every picked record before it is rewritten and none from it on, and the
// progress display shows the last record examined before it.
TEST(PassWindows, ABadSpotIsReportedOnItsOwnRecordWhicheverWindowHoldsIt) {
  const BadSpot cases[] = {
      {"in the first record of the second window", kWindowRecords + 1, false},
      {"in the last record of the first window", kWindowRecords, false},
      {"inside the second window", kWindowRecords + 37, false},
      {"inside the third window, a device error", 2 * kWindowRecords + 5, true},
  };
  Board board = LongMixedBoard(40);
  for (const BadSpot& spot : cases) {
    SCOPED_TRACE(spot.what);
    WindowedRun run;
    std::int64_t offset = static_cast<std::int64_t>(RecordStart(spot.record)) + 3;
    int code = RefusedResult(dos_error::kReadFault);
    if (spot.device_error) {
      run.faulty.DeviceErrorCovering(Operation::kRead, "ALLUSERS.DAT", offset,
                                     device_error::kCrcError);
      code = device_error::kCrcError;
    } else {
      run.faulty.FailCovering(Operation::kRead, "ALLUSERS.DAT", offset, dos_error::kReadFault);
    }
    EXPECT_EQ(run.Run(board), 1);
    EXPECT_EQ(Trimmed(run.scripted.Row(22)), FileErrorLine(run, code));
    EXPECT_TRUE(
        RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(), spot.record - 1));
    EXPECT_EQ(ShownRecordNumber(run),
              std::to_string(LastExaminedThrough(run.before, spot.record - 1)));
  }
}

// Records added while the pass runs are read as a read of each record would read them: a
// window that came up short is not the end when the file has grown since.
TEST(PassWindows, RecordsAddedDuringThePassAreWorkedOn) {
  struct Growth {
    const char* what;
    int copies;  // of the 16 mixed records, before the growth
  };
  const Growth cases[] = {
      {"a file of exactly one window", static_cast<int>(kWindowRecords / 16)},
      {"a file ending inside a window", 5},
  };
  for (const Growth& growth : cases) {
    SCOPED_TRACE(growth.what);
    Board board = LongMixedBoard(growth.copies);
    WindowedRun run;
    std::string added;
    // Before the first write, another node adds the 16 records once more.
    run.faulty.BeforeNth(Operation::kWrite, 1, [&] {
      added = run.before.substr(RecordStart(1), RecordStart(17) - RecordStart(1));
      Append(run.user_file, added);
    });
    EXPECT_EQ(run.Run(board), 0);
    std::string grown = run.before + added;
    const std::int64_t records = 16 * (growth.copies + 1);
    EXPECT_TRUE(RewrittenThrough(grown, run.After(), kMixedRecord, MixedSelection(), records));
    EXPECT_EQ(Trimmed(run.scripted.Row(12)),
              "Operation is complete - " +
                  std::to_string(PickedRecords(grown, kMixedRecord, MixedSelection()).size()) +
                  " user records were updated.");
  }
}

// A cut while the pass writes the picks of a window it decided before: nothing is written past
// the cut (a byte whose page went faults, one in the page that holds the new end lands beyond
// it, where it makes the file no longer), no write past the cut is counted, and the pass ends
// with the report a read of each record would have led to.
TEST(PassWindows, ACutWhileAWindowIsWrittenIsSeenBeforeAnyWritePastItCounts) {
  struct Cut {
    const char* what;
    std::int64_t records_left;
  };
  const Cut cases[] = {
      {"into the window in hand", 100},
      {"at the edge of the first window", kWindowRecords},
      {"into the next window", kWindowRecords + 40},
  };
  Board board = LongMixedBoard(40);
  for (const Cut& cut : cases) {
    SCOPED_TRACE(cut.what);
    WindowedRun run;
    const std::size_t length = RecordStart(cut.records_left + 1) + 100;
    run.faulty.BeforeNth(Operation::kWrite, 1,
                         [&] { std::filesystem::resize_file(run.user_file, length); });
    EXPECT_EQ(run.Run(board), 1);
    std::string after = run.After();
    EXPECT_EQ(after.size(), length);
    std::string kept = run.before.substr(0, length);
    std::vector<std::int64_t> picked = PickedRecords(kept, kMixedRecord, MixedSelection());
    EXPECT_TRUE(RewrittenThrough(kept, after, kMixedRecord, MixedSelection(), cut.records_left));
    EXPECT_EQ(Trimmed(run.scripted.Row(20)),
              "ALLUSERS.DAT shrank during the pass: " + std::to_string(picked.size()) +
                  " records updated");
  }
}

// Frames due seldom, as on a terminal at its frame cap: the progress display is written only
// then, and still shows the record in hand whenever the pass ends early.
TEST(PassWindows, TheRecordInHandIsOnScreenWhenAStopOrAFaultEndsThePass) {
  Board board = LongMixedBoard(2);
  {
    SCOPED_TRACE("a stop after 21 records");
    BoardRun run;
    // Windows of one record: the stop may come between any two records.
    run.program().options.pass_window_bytes = 1;
    run.scripted.host.ProgressDueEvery(0);
    run.scripted.host.StopAfterChecks(21, SIGTERM);
    TypeMixedSelection(run);
    run.Run(board);
    // The stop is seen at the record after the 21st.
    std::int64_t in_hand = LastExaminedThrough(run.before, 22);
    EXPECT_EQ(ShownRecordNumber(run), std::to_string(in_hand));
    EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(), 22));
  }
  {
    SCOPED_TRACE("a fault on record 25");
    WindowedRun run;
    run.scripted.host.ProgressDueEvery(1000);
    run.faulty.FailCovering(Operation::kRead, "ALLUSERS.DAT",
                            static_cast<std::int64_t>(RecordStart(25)), dos_error::kReadFault);
    EXPECT_EQ(run.Run(board), 1);
    EXPECT_EQ(ShownRecordNumber(run), std::to_string(LastExaminedThrough(run.before, 24)));
  }
}

}  // namespace
}  // namespace veltra::testkit
