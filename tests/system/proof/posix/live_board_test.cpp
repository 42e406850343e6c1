// The board's other nodes at work on the user file while the pass runs, through the program's
// own DOS seam: the file cut short, replaced under its name, a protocol byte changed between
// the pass's read and its write, a user file that is not a file at all, a stop by signal.
// Every run is judged by the independent reader of user records.
//
// A program that wrote past a cut end would grow the file; one that kept writing to a file no
// longer named would report success; one that wrote without reading the byte again would
// overwrite the other node's choice; one that opened a device would never end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/run_summary.hpp"
#include "dosfile/device_error_guard.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "testkit/checks/mixed_board.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;
using testkit::Board;
using testkit::BoardRun;
using testkit::FileErrorLine;
using testkit::kMixedRecord;
using testkit::kPassOpen;
using testkit::MixedBoard;
using testkit::MixedSelection;
using testkit::Operation;
using testkit::RewrittenThrough;
using testkit::Trimmed;
using testkit::TypeMixedSelection;

constexpr std::uint8_t kYmodem = 4;
constexpr std::uint8_t kZmodem = 9;
constexpr std::size_t kProtocol = 411;

// The picked records of the mixed board, in file order.
const std::vector<std::int64_t> kPicked = {1, 3, 5, 7, 9, 10};

// The last of the first `count` picked records, 0 for none.
std::int64_t LastOfFirstPicked(int count) {
  return count == 0 ? 0 : kPicked[static_cast<std::size_t>(count - 1)];
}

std::size_t RecordStart(std::int64_t n, std::size_t record_length = kMixedRecord) {
  return static_cast<std::size_t>(n) * record_length;
}

// A window of one record: the pass asks the file's size between any two records.
constexpr std::size_t kOneRecordWindows = 1;

// The size check, counted over the whole run with windows of one record, that the pass makes
// after deciding the n-th picked record and before writing it: the last one before that
// write, found by a run without faults.
int SizeCheckBefore(const Board& board, int n) {
  return testkit::CallsBefore(board, Operation::kFileSize, Operation::kWrite, n, kOneRecordWindows);
}

void CutTo(const fs::path& file, std::size_t length) {
  fs::resize_file(file, length);
}

void PutByte(const fs::path& file, std::size_t offset, std::uint8_t value) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.put(static_cast<char>(value));
}

// The summary after a run that another program's work on the user file ended says what that
// program did, not what would help a full disk.
void ExpectSummaryTells(BoardRun& run, const std::string& what_happened) {
  std::string summary = RunSummary(run.program(), 1);
  EXPECT_NE(summary.find("\nveltra: another program " + what_happened + " while veltra wrote it"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("make room"), std::string::npos) << summary;
}

std::string ShrankLine(int updated) {
  return "ALLUSERS.DAT shrank during the pass: " + std::to_string(updated) +
         (updated == 1 ? " record" : " records") + " updated";
}

// The mixed board with another record length: its users without the filler bytes, which are
// laid out for 512-byte records.
Board MixedBoardOf(std::uint16_t record_length) {
  Board board = MixedBoard();
  board.record_length = record_length;
  board.users_raw = {};
  return board;
}

struct ShrinkCase {
  const char* what;
  std::uint16_t record_length;
  // When the other node cuts the file, with windows of one record: after the pass decided the
  // n-th picked record and before its size check, or (read_path) before the n-th write, when
  // the records past the cut are still to be read.
  int n;
  bool read_path;
  std::size_t cut;  // the file's new length
  int updated;      // records rewritten before the pass stops
};

const ShrinkCase kShrinkCases[] = {
    {"cut inside a record after its protocol byte", kMixedRecord, 3, false, RecordStart(5) + 450,
     2},
    {"cut just before a record's protocol byte", kMixedRecord, 3, false, RecordStart(5) + kProtocol,
     2},
    {"cut at the start of a record", kMixedRecord, 3, false, RecordStart(5), 2},
    {"cut at the start of the second picked record", kMixedRecord, 2, false, RecordStart(3), 1},
    {"cut to the header", kMixedRecord, 1, false, kMixedRecord, 0},
    {"cut among the records still to be read", kMixedRecord, 2, true, RecordStart(8) + 100, 4},
    // Records of 412 bytes end with the protocol byte: a cut before it leaves nothing to
    // write into but the end of the file.
    {"412-byte records cut before a protocol byte", 412, 4, false, RecordStart(7, 412) + kProtocol,
     3},
    {"412-byte records cut among the records still to be read", 412, 1, true,
     RecordStart(4, 412) + 5, 2},
};

// What a run ended by a cut leaves: the file as the cut left it, but for the records written
// before it, the report, and what was written flushed.
void ExpectShrunkRun(BoardRun& run, const ShrinkCase& c, int status) {
  EXPECT_EQ(status, 1);
  std::string after = run.After();
  EXPECT_EQ(after.size(), c.cut);
  EXPECT_EQ(Trimmed(run.scripted.Row(20)), ShrankLine(c.updated));
  EXPECT_EQ(run.scripted.Row(12).find("Operation is complete"), std::string::npos);
  ExpectSummaryTells(run, "cut the user file short");
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), c.updated);
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 1);
  EXPECT_TRUE(RewrittenThrough(run.before.substr(0, c.cut), after, c.record_length,
                               MixedSelection(), LastOfFirstPicked(c.updated)));
}

TEST(LiveBoard, AUserFileCutDuringThePassIsNeverWrittenPastItsEnd) {
  for (const ShrinkCase& c : kShrinkCases) {
    SCOPED_TRACE(c.what);
    Board board = MixedBoardOf(c.record_length);
    BoardRun run;
    run.program().options.pass_window_bytes = kOneRecordWindows;
    auto cut = [&] { CutTo(run.user_file, c.cut); };
    if (c.read_path) {
      run.faulty.BeforeNth(Operation::kWrite, c.n, cut);
    } else {
      run.faulty.BeforeNth(Operation::kFileSize, SizeCheckBefore(board, c.n), cut);
    }
    TypeMixedSelection(run);
    ExpectShrunkRun(run, c, run.Run(board));
  }
}

// The whole board lies in one window, mapped before the other node cuts the file: the pass
// reads the records past the cut where the mapping showed them (pages that went read as
// zeros, the fault caught), and writes only the records the file still holds whole.
TEST(LiveBoard, AUserFileCutInTheMiddleOfAWindowIsNeverWrittenPastItsEnd) {
  for (const ShrinkCase& c : kShrinkCases) {
    SCOPED_TRACE(c.what);
    Board board = MixedBoardOf(c.record_length);
    BoardRun run;
    const int window_open = testkit::ReadsBefore(board, Operation::kWrite, 1);
    run.faulty.AfterNth(Operation::kRead, window_open, [&] { CutTo(run.user_file, c.cut); });
    TypeMixedSelection(run);
    ExpectShrunkRun(run, c, run.Run(board));
  }
}

// A user file of `users` records, every one picked by the mixed board's keys.
Board AllPickedBoard(int users) {
  Board board;
  board.record_length = kMixedRecord;
  board.AddLevel(10, "Normal").AddLevel(90, "Sysop").AddLevel(5, "Twit");
  for (int i = 0; i < users; ++i) {
    board.AddUser({.name = "USER" + std::to_string(i), .level = "Normal", .protocol = 2});
  }
  return board;
}

struct ReplaceCase {
  const char* what;
  std::function<void(const fs::path& user_file)> replace;
  bool new_file;  // whether a file stands under the name afterwards
};

void RenameCopyOver(const fs::path& user_file) {
  fs::path copy = user_file.parent_path() / "NEW.DAT";
  fs::copy_file(user_file, copy);
  fs::rename(copy, user_file);
}

const ReplaceCase kReplacements[] = {
    {"a copy renamed over it", RenameCopyOver, true},
    {"removed", [](const fs::path& file) { fs::remove(file); }, false},
    {"moved away", [](const fs::path& file) { fs::rename(file, file.parent_path() / "OLD.DAT"); },
     false},
};

std::string ReplacedLine(int updates) {
  return "ALLUSERS.DAT was moved or replaced: up to " + std::to_string(updates) +
         (updates == 1 ? " update" : " updates") + " went to the old file";
}

// On a small board the check before the completion line finds the replacement.
TEST(LiveBoard, AUserFileReplacedDuringThePassIsReportedBeforeTheCompletionLine) {
  for (const ReplaceCase& c : kReplacements) {
    SCOPED_TRACE(c.what);
    BoardRun run;
    platform::OwnedDescriptor old_file;
    std::string at_replacement;
    run.faulty.BeforeNth(Operation::kWrite, 3, [&] {
      old_file = platform::OwnedDescriptor(::open(run.user_file.c_str(), O_RDONLY | O_CLOEXEC));
      at_replacement = run.After();
      c.replace(run.user_file);
    });
    TypeMixedSelection(run);
    EXPECT_EQ(run.Run(MixedBoard()), 1);
    EXPECT_EQ(Trimmed(run.scripted.Row(20)), ReplacedLine(6));
    EXPECT_EQ(run.scripted.Row(12).find("Operation is complete"), std::string::npos);
    ExpectSummaryTells(run, "moved or replaced the user file");
    // The file under the name now is the other program's, as it left it.
    if (c.new_file) {
      EXPECT_EQ(run.After(), at_replacement);
    } else {
      EXPECT_FALSE(fs::exists(run.user_file));
    }
    // Every update went to the old file, which no longer has the name.
    std::string old_bytes(run.before.size(), '\0');
    ASSERT_EQ(::pread(old_file.get(), old_bytes.data(), old_bytes.size(), 0),
              static_cast<ssize_t>(old_bytes.size()));
    EXPECT_TRUE(RewrittenThrough(run.before, old_bytes, kMixedRecord, MixedSelection(), 10));
  }
}

TEST(LiveBoard, TheReplacementReportCountsOneUpdateAsOne) {
  BoardRun run;
  run.faulty.BeforeNth(Operation::kWrite, 1, [&] { RenameCopyOver(run.user_file); });
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(AllPickedBoard(1)), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(20)), ReplacedLine(1));
}

// On a large one writing stops at the next regular check, long before the end.
TEST(LiveBoard, WritingStopsAtTheNextCheckOnceTheUserFileIsReplaced) {
  constexpr int kUsers = 300;
  constexpr int kChecksEvery = 64;
  BoardRun run;
  std::string at_replacement;
  run.faulty.BeforeNth(Operation::kWrite, 10, [&] {
    at_replacement = run.After();
    RenameCopyOver(run.user_file);
  });
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(AllPickedBoard(kUsers)), 1);
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), kChecksEvery);
  EXPECT_EQ(Trimmed(run.scripted.Row(20)), ReplacedLine(kChecksEvery));
  EXPECT_EQ(run.After(), at_replacement);
  EXPECT_TRUE(RewrittenThrough(run.before, at_replacement, kMixedRecord, MixedSelection(), 9));
}

// A dry run writes nothing, so a file replaced under it loses nothing: it ends as usual.
TEST(LiveBoard, ADryRunIsNotEndedByAReplacedUserFile) {
  BoardRun run;
  run.scripted.program.options.dry_run = true;
  run.faulty.BeforeNth(Operation::kCommit, 1, [&] { RenameCopyOver(run.user_file); });
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  EXPECT_EQ(Trimmed(run.scripted.Row(12)),
            "Dry run is complete - 6 user records would be updated.");
  EXPECT_EQ(run.faulty.Calls(Operation::kNamesOpenFile), 0);
  EXPECT_EQ(run.After(), run.before);
}

struct RaceCase {
  const char* what;
  int n;               // the picked record whose byte the other node changes
  std::uint8_t value;  // what it writes there
};

// Another node gives a user another protocol between the pass's read of the record and its
// write: the node's choice stays, and the operator is told.
TEST(LiveBoard, AProtocolChangedBetweenTheReadAndTheWriteIsLeftAsTheOtherNodeMadeIt) {
  const RaceCase cases[] = {
      {"another protocol", 2, kYmodem},
      {"the replacement itself", 4, kZmodem},
      {"a code of no protocol", 6, 200},
  };
  Board board = MixedBoard();
  for (const RaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRun run;
    std::size_t at = RecordStart(kPicked[static_cast<std::size_t>(c.n - 1)]) + kProtocol;
    // Just before the compare-and-swap of the byte, after the pass decided on the old one.
    run.faulty.BeforeNth(Operation::kWrite, c.n, [&] { PutByte(run.user_file, at, c.value); });
    TypeMixedSelection(run);
    EXPECT_EQ(run.Run(board), 0);
    EXPECT_EQ(Trimmed(run.scripted.Row(12)),
              "Operation is complete - 5 user records were updated.");
    EXPECT_EQ(Trimmed(run.scripted.Row(14)),
              "1 record changed meanwhile by another node was left alone");
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 6);  // the swap that found the other byte
    std::string after = run.After();
    EXPECT_EQ(static_cast<std::uint8_t>(after[at]), c.value);
    // Every other picked record rewritten, nothing else changed.
    after[at] = static_cast<char>(kZmodem);
    EXPECT_TRUE(RewrittenThrough(run.before, after, kMixedRecord, MixedSelection(), 10));
  }
}

TEST(LiveBoard, NoLineAboutOtherNodesWhenNoneChangedARecord) {
  BoardRun run;
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  EXPECT_EQ(Trimmed(run.scripted.Row(14)), "");
}

TEST(LiveBoard, TwoRecordsChangedMeanwhileAreCountedTogether) {
  Board board = MixedBoard();
  BoardRun run;
  for (int n : {1, 5}) {
    std::size_t at = RecordStart(kPicked[static_cast<std::size_t>(n - 1)]) + kProtocol;
    run.faulty.BeforeNth(Operation::kWrite, n, [&, at] { PutByte(run.user_file, at, kYmodem); });
  }
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(board), 0);
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 4 user records were updated.");
  EXPECT_EQ(Trimmed(run.scripted.Row(14)),
            "2 records changed meanwhile by another node were left alone");
  // The summary after the run says it too, for a run without a screen.
  std::string summary = RunSummary(run.scripted.program, 0);
  EXPECT_NE(summary.find("veltra: 4 records changed\n"), std::string::npos) << summary;
  EXPECT_NE(
      summary.find("veltra: 2 records left alone: another node changed the protocol meanwhile\n"),
      std::string::npos)
      << summary;
}

struct SpecialFileCase {
  const char* what;
  std::function<void(const fs::path& user_file)> make;
};

// A device or a pipe in the user file's place is refused when the user file is first looked
// at, before the operator tags anything.
TEST(LiveBoard, AUserFileThatIsNotARegularFileIsRefusedBeforeTheLists) {
  const SpecialFileCase cases[] = {
      {"a link to /dev/null", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"a link to /dev/urandom", [](const fs::path& f) { fs::create_symlink("/dev/urandom", f); }},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
  };
  for (const SpecialFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRun run;
    run.user_file = MixedBoard().WriteTo(run.folder());
    fs::remove(run.user_file);
    c.make(run.user_file);
    TypeMixedSelection(run);
    std::size_t keys = run.scripted.host.keys_left();
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(Trimmed(run.scripted.Row(20)), "ALLUSERS.DAT is not a regular file");
    EXPECT_EQ(Trimmed(run.scripted.Row(22)), ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
    EXPECT_EQ(run.scripted.host.keys_left(), keys);  // no list was shown
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
    EXPECT_EQ(run.faulty.Calls(Operation::kClose), run.faulty.Calls(Operation::kOpen));
  }
}

// Put in place of the user file after it was looked at, a device is refused by the pass.
TEST(LiveBoard, AUserFileThatBecameADeviceBeforeThePassIsRefusedByThePass) {
  BoardRun run;
  run.faulty.BeforeNth(Operation::kOpen, kPassOpen, [&] {
    fs::remove(run.user_file);
    fs::create_symlink("/dev/zero", run.user_file);
  });
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(MixedBoard()), 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(20)), "ALLUSERS.DAT is not a regular file");
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

// A stop by signal during the pass lets the record in hand be written, then flushes the file
// before the run ends.
TEST(LiveBoard, AStopDuringThePassFlushesTheUserFile) {
  BoardRun run;
  run.program().options.pass_window_bytes = kOneRecordWindows;
  run.scripted.host.StopAfterChecks(4, 15);  // after record 5
  int writes_at_commit = -1;
  run.faulty.BeforeNth(Operation::kCommit, 1,
                       [&] { writes_at_commit = run.faulty.Calls(Operation::kWrite); });
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(MixedBoard()), 128 + 15);
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 1);
  EXPECT_EQ(writes_at_commit, 3);
  EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(), 5));
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
}

struct RecheckFault {
  const char* what;
  std::function<void(BoardRun&, const Board&)> inject;
  int result_code;
  int written;  // picked records written before the fault
};

// The size check before a record is written and the check of the file's name are file
// routines like any other: a failure ends the run in the file-error report, nothing more
// written.
TEST(LiveBoard, AFailingSizeCheckOrNameCheckEndsTheRunInTheFileErrorReport) {
  const RecheckFault cases[] = {
      {"the size check before the second picked record refused",
       [](BoardRun& run, const Board& board) {
         run.program().options.pass_window_bytes = kOneRecordWindows;
         run.faulty.FailNth(Operation::kFileSize, SizeCheckBefore(board, 2),
                            platform::dos_error::kReadFault);
       },
       RefusedResult(platform::dos_error::kReadFault), 1},
      {"the name check before the completion line refused",
       [](BoardRun& run, const Board&) {
         run.faulty.FailNth(Operation::kNamesOpenFile, 1, platform::dos_error::kAccessDenied);
       },
       RefusedResult(platform::dos_error::kAccessDenied), 6},
  };
  Board board = MixedBoard();
  for (const RecheckFault& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRun run;
    c.inject(run, board);
    TypeMixedSelection(run);
    EXPECT_EQ(run.Run(board), 1);
    EXPECT_EQ(Trimmed(run.scripted.Row(22)), FileErrorLine(run, c.result_code));
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), c.written);
    EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(),
                                 LastOfFirstPicked(c.written)));
  }
}

}  // namespace
}  // namespace veltra::proof
