// Faults of the disk while the user file is worked on, injected on the DOS services under the
// program and on real files: each ends the run with its report and exit status 1, every
// record before the fault as the pass left it and every record after it untouched.
//
// A program that carried on after a failed transfer, counted a short write as done, or wrote
// anything but the protocol byte fails RewrittenThrough; one that reported the wrong code
// fails the check of row 22.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "dosfile/device_error_guard.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/mixed_board.hpp"

namespace veltra::proof {
namespace {

using testkit::AfterDeviceError;
using testkit::Board;
using testkit::BoardRun;
using testkit::DecodeUser;
using testkit::FileErrorLine;
using testkit::kMixedRecord;
using testkit::kMixedUsers;
using testkit::kPassOpen;
using testkit::MixedBoard;
using testkit::MixedSelection;
using testkit::Operation;
using testkit::PickedRecords;
using testkit::ReadsBeforeUserFile;
using testkit::RewrittenThrough;
using testkit::Trimmed;
using testkit::TypeMixedSelection;
using testkit::UserFields;
namespace dos_error = platform::dos_error;
namespace device_error = platform::device_error;

// How a fault is set on the DOS services: on the given call of the operation.
using Inject = std::function<void(testkit::FaultyDos&, int call)>;

Inject Refused(Operation operation, platform::DosError error) {
  return [=](testkit::FaultyDos& dos, int call) { dos.FailNth(operation, call, error); };
}
Inject DeviceError(Operation operation, std::uint8_t code,
                   AfterDeviceError after = AfterDeviceError::kRequestSucceeds) {
  return
      [=](testkit::FaultyDos& dos, int call) { dos.DeviceErrorNth(operation, call, code, after); };
}
Inject NothingMoved(Operation operation) {
  return [=](testkit::FaultyDos& dos, int call) { dos.ShortTransferNth(operation, call, 0); };
}

// The picked records of the mixed board, in file order.
const std::vector<std::int64_t> kPicked = {1, 3, 5, 7, 9, 10};

// What every failed run leaves: the report, every file that was opened closed, nothing
// committed and no completion line.
void ExpectFailedRun(const BoardRun& run, int status, const std::string& row_22,
                     int failed_opens = 0) {
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Trimmed(run.scripted.Row(21)), "");
  EXPECT_EQ(Trimmed(run.scripted.Row(22)), row_22);
  EXPECT_EQ(Trimmed(run.scripted.Row(23)), "");
  EXPECT_EQ(run.scripted.program.access.file_handle, 0);
  EXPECT_EQ(run.faulty.Calls(Operation::kClose), run.faulty.Calls(Operation::kOpen) - failed_opens);
  EXPECT_EQ(run.faulty.Calls(Operation::kCommit), 0);
  EXPECT_EQ(run.scripted.Row(12).find("Operation is complete"), std::string::npos);
}

TEST(Faults, TheMixedBoardPicksWhatTheTestsExpect) {
  Board board = MixedBoard();
  EXPECT_EQ(PickedRecords(board.UserFileBytes(), kMixedRecord, MixedSelection()), kPicked);
  BoardRun run;
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(board), 0);
  EXPECT_TRUE(
      RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(), kMixedUsers));
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 6 user records were updated.");
}

// Root may write to any file, so the read-only attribute is what the DOS layer goes by: a
// file without write permission bits is read-only even then. The user file is opened for
// writing where it is first checked, so the refusal comes before the lists, with no key used.
TEST(Faults, AReadOnlyUserFileIsRefusedBeforeAnyRecordIsRead) {
  BoardRun run;
  run.user_file = MixedBoard().WriteTo(run.folder());
  std::filesystem::permissions(run.user_file, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read);
  run.before = testkit::ReadFileBytes(run.user_file);
  int reads_at_open = -1;
  const int check_open = kPassOpen - 1;
  run.faulty.BeforeNth(Operation::kOpen, check_open,
                       [&] { reads_at_open = run.faulty.Calls(Operation::kRead); });
  TypeMixedSelection(run);
  const std::size_t keys_typed = run.scripted.host.keys_left();
  int status = run.Run();
  ExpectFailedRun(run, status, FileErrorLine(run, 261), 1);
  EXPECT_EQ(run.scripted.host.keys_left(), keys_typed);
  EXPECT_EQ(run.faulty.Calls(Operation::kOpen), check_open);
  EXPECT_EQ(run.faulty.Calls(Operation::kRead), reads_at_open);
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
  EXPECT_EQ(run.After(), run.before);
  struct stat info {};
  ASSERT_EQ(::stat(run.user_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
}

// How a fault of the disk is set on the DOS services: on every read that takes in a byte.
using InjectAt = std::function<void(testkit::FaultyDos&, std::int64_t offset)>;

InjectAt RefusedAt(platform::DosError error) {
  return [=](testkit::FaultyDos& dos, std::int64_t offset) {
    dos.FailCovering(Operation::kRead, "ALLUSERS.DAT", offset, error);
  };
}
InjectAt DeviceErrorAt(std::uint8_t code,
                       AfterDeviceError after = AfterDeviceError::kRequestSucceeds) {
  return [=](testkit::FaultyDos& dos, std::int64_t offset) {
    dos.DeviceErrorCovering(Operation::kRead, "ALLUSERS.DAT", offset, code, after);
  };
}

// A bad spot of the disk in user record `record`: the records before it are rewritten, it and
// the records after it are not, and the report gives the code a read of that record gets,
// however many records the pass reads at once.
struct ReadFault {
  const char* what;
  std::int64_t record;
  InjectAt inject;
  int result_code;
};

TEST(Faults, AReadFailingInThePassStopsItThere) {
  const ReadFault cases[] = {
      {"refused on record 1", 1, RefusedAt(dos_error::kReadFault),
       RefusedResult(dos_error::kReadFault)},
      {"refused on record 6", 6, RefusedAt(dos_error::kAccessDenied),
       RefusedResult(dos_error::kAccessDenied)},
      {"refused on the last record", kMixedUsers, RefusedAt(dos_error::kGeneralFailure),
       RefusedResult(dos_error::kGeneralFailure)},
      // The guard tells DOS to fail the request, which DOS answers with error 83.
      {"device error on record 4, request failed", 4,
       DeviceErrorAt(device_error::kDriveNotReady, AfterDeviceError::kRequestFails),
       RefusedResult(dos_error::kFailOnCriticalError)},
      // A request that DOS still calls a success gives the recorded device error code.
      {"device error on record 7, request carried out", 7, DeviceErrorAt(device_error::kCrcError),
       device_error::kCrcError},
  };
  Board board = MixedBoard();
  for (const ReadFault& fault : cases) {
    SCOPED_TRACE(fault.what);
    BoardRun run;
    // The record's first bytes: the second look before a write reads from the protocol byte on.
    fault.inject(run.faulty, fault.record * static_cast<std::int64_t>(kMixedRecord) + 2);
    TypeMixedSelection(run);
    int status = run.Run(board);
    ExpectFailedRun(run, status, FileErrorLine(run, fault.result_code));
    EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(),
                                 fault.record - 1));
  }
}

// A read that fails once and not again, over many records at a time, is made again a record
// at a time: the pass goes on, and no record is left out.
TEST(Faults, AReadOfManyRecordsThatFailsOnceIsMadeAgainRecordByRecord) {
  Board board = MixedBoard();
  const int reads_before = ReadsBeforeUserFile(board);
  ASSERT_GT(reads_before, 0);
  BoardRun run;
  // The header, then the first read of user records.
  run.faulty.FailNth(Operation::kRead, reads_before + 2, dos_error::kReadFault);
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(board), 0);
  EXPECT_TRUE(
      RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(), kMixedUsers));
  EXPECT_EQ(Trimmed(run.scripted.Row(12)), "Operation is complete - 6 user records were updated.");
}

// A fault on the write of the n-th picked record. `written` says whether the byte reached the
// file before the fault was seen.
struct WriteFault {
  const char* what;
  int n;
  Inject inject;
  int result_code;
  bool written;
};

// Text padded with blanks to its field's width.
std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// The progress display after a failed write still shows the record the write was for, each
// field padded so nothing of an earlier record shows through.
void ExpectProgressShows(const BoardRun& run, std::int64_t record) {
  // The protocol each picked record of the mixed board holds, by the name the display gives it.
  const std::map<std::int64_t, std::string> kShownProtocol = {
      {1, "Xmodem"}, {3, "UNKNOWN"}, {5, "UNKNOWN"}, {7, "UNKNOWN"}, {9, "Xmodem"}, {10, "Xmodem"}};
  UserFields user = DecodeUser(
      std::string_view(run.before).substr(static_cast<std::size_t>(record) * kMixedRecord));
  std::string number = std::to_string(record);
  const testkit::ScriptedProgram& screen = run.scripted;
  EXPECT_EQ(screen.Text(12, 24, 39 + static_cast<int>(number.size())), " Record Number: " + number);
  EXPECT_EQ(screen.Text(14, 24, 69), "   User's Name: " + Padded(user.name, 30));
  EXPECT_EQ(screen.Text(16, 24, 49), "Security Level: " + Padded(user.level, 10));
  EXPECT_EQ(screen.Text(18, 24, 51), " User Protocol: " + Padded(kShownProtocol.at(record), 12));
  EXPECT_EQ(screen.Attribute(14, 24), 0x1B);
  EXPECT_EQ(screen.Attribute(14, 40), 0x1F);
}

TEST(Faults, AWriteFailingInThePassLeavesTheEarlierRecordsRewrittenAndTheLaterOnesUntouched) {
  const WriteFault cases[] = {
      {"refused on the first", 1, Refused(Operation::kWrite, dos_error::kAccessDenied), 261, false},
      {"refused on the second", 2, Refused(Operation::kWrite, dos_error::kAccessDenied), 261,
       false},
      {"refused on the fourth", 4, Refused(Operation::kWrite, dos_error::kWriteFault), 285, false},
      {"refused on the fifth", 5, Refused(Operation::kWrite, dos_error::kAccessDenied), 261, false},
      {"refused on the last", 6, Refused(Operation::kWrite, dos_error::kGeneralFailure), 287,
       false},
      // Nothing moved: a write fault, never a record counted as done.
      {"short on the first", 1, NothingMoved(Operation::kWrite), 285, false},
      {"short on the fifth", 5, NothingMoved(Operation::kWrite), 285, false},
      {"device error on the third, request failed", 3,
       DeviceError(Operation::kWrite, device_error::kWriteProtected,
                   AfterDeviceError::kRequestFails),
       RefusedResult(dos_error::kFailOnCriticalError), false},
      {"device error on the fifth, request carried out", 5,
       DeviceError(Operation::kWrite, device_error::kDriveNotReady), device_error::kDriveNotReady,
       true},
  };
  Board board = MixedBoard();
  for (const WriteFault& fault : cases) {
    SCOPED_TRACE(fault.what);
    BoardRun run;
    fault.inject(run.faulty, fault.n);  // the program writes nothing before the pass
    TypeMixedSelection(run);
    int status = run.Run(board);
    ExpectFailedRun(run, status, FileErrorLine(run, fault.result_code));
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), fault.n);
    std::int64_t at = kPicked[static_cast<std::size_t>(fault.n - 1)];
    EXPECT_TRUE(RewrittenThrough(run.before, run.After(), kMixedRecord, MixedSelection(),
                                 fault.written ? at : at - 1));
    ExpectProgressShows(run, at);
  }
}

}  // namespace
}  // namespace veltra::proof
