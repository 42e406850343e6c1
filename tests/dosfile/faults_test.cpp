// The file routines on a DOS that fails on purpose: each failing request comes back as
// 256 + its DOS code, or as the device error code when DOS reported success.
#include <gtest/gtest.h>

#include <functional>

#include "dosfile/device_error_guard.hpp"
#include "dosfile/directory_services.hpp"
#include "dosfile/handle_io.hpp"
#include "platform/failure.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/dos_folder.hpp"
#include "testkit/faulty_dos.hpp"

namespace veltra {
namespace {

using platform::device_error::kDriveNotReady;
using platform::device_error::kGeneralFailure;
using platform::device_error::kReadFault;
using testkit::AfterDeviceError;
using testkit::FaultyDos;
using testkit::Operation;
namespace dos_error = platform::dos_error;

// Serves as both the buffer size and the count asked for. A transfer at offset 32 ends at 48, well
// inside the 100-byte file, so a smaller count can come just from a planted rule.
constexpr std::size_t kRecord = 16;

// Gives each test a 100-byte file opened for reading and writing, and two ways to reach it.
// Requests through faulty meet the planted rules and are counted; requests through real go around
// both.
class FileRoutineFaults : public testkit::DosFolderTest {
 protected:
  void SetUp() override {
    WriteFile("allusers.dat", std::string(100, 'u'));
    // Opening through real keeps this request out of the counts of faulty.
    ASSERT_EQ(real.Open("allusers.dat", kReadWrite, handle), 0);
  }

  // Must stay declared before faulty, which is built on it and has to be destroyed first.
  platform::HostDos real = Dos();
  FaultyDos faulty{real};
  std::uint16_t handle = 0;
  std::string buffer = std::string(kRecord, ' ');
};

// One fault to plant and the result code the routine must then give.
struct FaultCase {
  const char* title;
  std::function<void(FaultyDos&)> arrange;
  int result;
};

TEST_F(FileRoutineFaults, OpenAndCloseReportTheFailedRequest) {
  // Access denied is DOS code 5 and too many open files is 4, hence 261 and 260. A device error
  // takes one of two forms. If the request then fails, the routine reports 256 plus that DOS
  // failure; if DOS calls it a success, the device code itself comes back with nothing added.
  const FaultCase cases[] = {
      {"refused", [](FaultyDos& f) { f.FailNth(Operation::kOpen, 1, dos_error::kAccessDenied); },
       261},
      {"too many files",
       [](FaultyDos& f) { f.FailNth(Operation::kOpen, 1, dos_error::kTooManyOpenFiles); }, 260},
      {"device error failed by the guard",
       [](FaultyDos& f) {
         f.DeviceErrorNth(Operation::kOpen, 1, kDriveNotReady, AfterDeviceError::kRequestFails);
       },
       RefusedResult(dos_error::kFailOnCriticalError)},
      {"device error DOS called a success",
       [](FaultyDos& f) { f.DeviceErrorNth(Operation::kOpen, 1, kDriveNotReady); }, kDriveNotReady},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A rule counts from the moment it is set, so "1" means the next open even though all cases
    // share one faulty DOS.
    c.arrange(faulty);
    std::uint16_t opened = 0;
    int result = -1;
    OpenFile(faulty, kOpenExisting, "ALLUSERS.DAT", kReadWrite, 0, opened, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(opened, 0) << "a failed open leaves the handle as the caller set it";
  }

  faulty.FailNth(Operation::kClose, 1, dos_error::kInvalidHandle);
  int result = -1;
  OpenFile(faulty, kClose, "", 0, 0, handle, result);
  EXPECT_EQ(result, 262);
  // The first rule was used up by the close above, so the same fault is planted again to compare
  // the two routines on equal terms.
  faulty.FailNth(Operation::kClose, 1, dos_error::kInvalidHandle);
  CloseHandle(faulty, handle, result);
  EXPECT_EQ(result, 6) << "CloseHandle gives the plain DOS code";
}

TEST_F(FileRoutineFaults, FileLengthStopsAtTheFirstFailedMove) {
  // The length comes from a move to the end, followed by a move back to the start. If the first
  // move fails, no length is known and the -1 stays. If the second fails, the length of 100 has
  // been stored already and stands beside the error code.
  struct Case {
    const char* title;
    std::function<void(FaultyDos&)> arrange;
    int result;
    std::int64_t length;  // -1: left as it was
  } const cases[] = {
      {"move to the end",
       [](FaultyDos& f) { f.FailNth(Operation::kSeek, 1, dos_error::kInvalidHandle); }, 262, -1},
      {"move back to the start",
       [](FaultyDos& f) { f.FailNth(Operation::kSeek, 2, dos_error::kAccessDenied); }, 261, 100},
      {"device error on the move back",
       [](FaultyDos& f) { f.DeviceErrorNth(Operation::kSeek, 2, kGeneralFailure); },
       kGeneralFailure, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.arrange(faulty);
    std::int64_t length = -1;
    int result = -1;
    FileLength(faulty, handle, length, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(length, c.length);
  }
}

TEST_F(FileRoutineFaults, TransferBlockLeavesTheCountOnFailure) {
  // The count goes in as the bytes wanted and comes out as the bytes moved. A failed request must
  // leave it at 16, whereas a short transfer is a success with result 0 and the smaller count. A
  // nonzero offset causes a move before the transfer, which is the request the first case refuses.
  struct Case {
    const char* title;
    std::function<void(FaultyDos&)> arrange;
    int function_code;
    std::int64_t offset;
    int result;
    std::size_t count;
  } const cases[] = {
      {"move refused",
       [](FaultyDos& f) { f.FailNth(Operation::kSeek, 1, dos_error::kInvalidHandle); },
       kTransferRead, 32, 262, kRecord},
      {"read refused",
       [](FaultyDos& f) { f.FailNth(Operation::kRead, 1, dos_error::kAccessDenied); },
       kTransferRead, 32, 261, kRecord},
      {"write refused",
       [](FaultyDos& f) { f.FailNth(Operation::kWrite, 1, dos_error::kAccessDenied); },
       kTransferWrite, 32, 261, kRecord},
      {"read device error DOS called a success",
       [](FaultyDos& f) { f.DeviceErrorNth(Operation::kRead, 1, kReadFault); }, kTransferRead, 0,
       kReadFault, kRecord},
      {"write device error failed by the guard",
       [](FaultyDos& f) {
         f.DeviceErrorNth(Operation::kWrite, 1, kDriveNotReady, AfterDeviceError::kRequestFails);
       },
       kTransferWrite, 32, RefusedResult(dos_error::kFailOnCriticalError), kRecord},
      {"short write", [](FaultyDos& f) { f.ShortTransferNth(Operation::kWrite, 1, 5); },
       kTransferWrite, 32, 0, 5},
      {"short read", [](FaultyDos& f) { f.ShortTransferNth(Operation::kRead, 1, 3); },
       kTransferRead, 32, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.arrange(faulty);
    // Set anew for each case, since the short transfers overwrite it.
    std::size_t count = kRecord;
    int result = -1;
    TransferBlock(faulty, handle, c.function_code, c.offset, buffer, count, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(FileRoutineFaults, DirectoryRoutinesMapFailuresAndSearchOn) {
  int drive = 0;
  int result = -1;
  std::string path(67, ' ');
  faulty.DeviceErrorNth(Operation::kCurrentDirectory, 1, kDriveNotReady);
  DirectoryOp(faulty, kGetDirectory, drive, path, result);
  EXPECT_EQ(result, kDriveNotReady);
  // The drive is reported although the request for the directory failed.
  EXPECT_EQ(drive, 3);

  WriteFile("bin2/SECLEVEL.DAT", "x");
  platform::HostDos with_path = Dos({"PATH=" + root() + "/bin1:" + root() + "/bin2"});
  FaultyDos searching(with_path);
  // The first search looks in the current folder and the second in bin1, so the fault strikes
  // before bin2, where the file is.
  searching.DeviceErrorNth(Operation::kFindFirst, 2, kDriveNotReady,
                           AfterDeviceError::kRequestFails);
  std::string directory(67, ' ');
  FindOnPath(searching, "SECLEVEL.DAT", kOrdinaryFiles, directory, result);
  EXPECT_EQ(result, 0) << "a device error in one directory moves the search on";
  EXPECT_EQ(directory, root() + "/bin2");
}

// Outside the guarded routines the platform's own critical-error handling ends the run.
TEST_F(FileRoutineFaults, UnguardedDeviceErrorsEndTheRun) {
  // CountFiles puts no guard of its own in place, so a device error becomes a platform failure
  // that is thrown, and each device code leads to its own failure number.
  struct Case {
    std::uint8_t device_error_code;
    int failure;
  } const cases[] = {{kDriveNotReady, platform::kDiskNotReady},
                     {kGeneralFailure, platform::kDiskMediaError}};
  for (const Case& c : cases) {
    faulty.DeviceErrorNth(Operation::kFindFirst, 1, c.device_error_code);
    int count = 0;
    try {
      CountFiles(faulty, "*.DAT", count);
      // Reached when CountFiles returns normally; without it a missing failure would pass
      // unnoticed.
      ADD_FAILURE() << "no platform failure";
    } catch (const platform::AbruptEnd& failure) {
      EXPECT_EQ(failure.cause, platform::AbruptEnd::Cause::kPlatformFailure);
      EXPECT_EQ(failure.number, c.failure);
    }
  }
}

// Stands in for a handler set before the routine is called. Its count shows whether a device error
// got past the guard.
struct CountingHandler : platform::CriticalErrorHandler {
  void OnDeviceError(std::uint8_t) override { ++calls; }
  int calls = 0;
};

TEST_F(FileRoutineFaults, TheGuardPutsBackTheHandlerItFound) {
  CountingHandler outer;
  // Has to be in place before the transfer, because this is the handler the guard must find and
  // later restore.
  faulty.SetCriticalHandler(&outer);
  faulty.DeviceErrorNth(Operation::kRead, 1, kReadFault);
  std::size_t count = kRecord;
  int result = -1;
  TransferBlock(faulty, handle, kTransferRead, 0, buffer, count, result);
  EXPECT_EQ(result, kReadFault);
  EXPECT_EQ(outer.calls, 0) << "the guard took the device error";
  EXPECT_EQ(faulty.CriticalHandler(), &outer);
  // The rule is spent, so a code left over from the first call would show here as a false failure.
  TransferBlock(faulty, handle, kTransferRead, 0, buffer, count, result);
  EXPECT_EQ(result, 0) << "the recorded code does not outlive the routine";
}

TEST_F(FileRoutineFaults, ACallbackRunsBetweenTheReadAndTheWrite) {
  std::size_t count = kRecord;
  int result = -1;
  TransferBlock(faulty, handle, kTransferRead, 16, buffer, count, result);
  // Just before the write, a second handle puts OTHER at byte 20 of the same file. It goes through
  // real, so its own requests neither count nor set off a rule.
  faulty.BeforeNth(Operation::kWrite, 1, [&] {
    std::uint16_t other = 0;
    std::size_t moved = 0;
    std::int64_t position = 0;
    ASSERT_EQ(real.Open("allusers.dat", kReadWrite, other), 0);
    real.Seek(other, 20, platform::SeekMethod::kFromStart, position);
    real.Write(other, std::string_view("OTHER"), moved);
    real.Close(other);
  });
  std::string patch = "P";
  count = 1;
  TransferBlock(faulty, handle, kTransferWrite, 16, patch, count, result);
  EXPECT_EQ(result, 0);
  std::string file = ::veltra::testkit::ReadFileBytes(Here("allusers.dat"));
  // Byte 16 is the patch, 17 to 19 are untouched and 20 to 24 hold OTHER. Writing back the whole
  // 16-byte record read earlier would have wiped out the other handle's bytes.
  EXPECT_EQ(file.substr(16, 9), "PuuuOTHER");
}

TEST_F(FileRoutineFaults, RulesCountFromWhenTheyAreSet) {
  std::int64_t position = 0;
  // This move comes before the rule and must not use up one of its counts.
  ASSERT_EQ(faulty.Seek(handle, 0, platform::SeekMethod::kFromStart, position), 0);
  // FailNth strikes once: of the three moves below, the second fails and the third works again.
  // FailFrom goes on failing, as the two commits show.
  faulty.FailNth(Operation::kSeek, 2, dos_error::kInvalidHandle);
  faulty.FailFrom(Operation::kCommit, 1, dos_error::kAccessDenied);
  EXPECT_EQ(faulty.Seek(handle, 0, platform::SeekMethod::kFromStart, position), 0);
  EXPECT_EQ(faulty.Seek(handle, 0, platform::SeekMethod::kFromStart, position),
            dos_error::kInvalidHandle);
  EXPECT_EQ(faulty.Seek(handle, 0, platform::SeekMethod::kFromStart, position), 0);
  EXPECT_EQ(faulty.Commit(handle), dos_error::kAccessDenied);
  EXPECT_EQ(faulty.Commit(handle), dos_error::kAccessDenied);
  // Calls counts from the start and not from the rule: one move before it and three after, the
  // failed one included.
  EXPECT_EQ(faulty.Calls(Operation::kSeek), 4);
}

// A positioned transfer is a move and a transfer: either rule makes it fail, and both count.
// A rule on a byte hits every transfer that takes the byte in, however the reads are cut, and
// no other.
TEST_F(FileRoutineFaults, PositionedTransfersAndByteRules) {
  // SetUp opened the file through real, so faulty did not see the name behind this handle. It has
  // to be opened again through faulty before rules by file name can apply.
  ASSERT_EQ(real.Close(handle), 0);
  ASSERT_EQ(faulty.Open("ALLUSERS.DAT", kReadWrite, handle), 0);  // rules on it go by name
  std::size_t moved = 0;
  faulty.FailNth(Operation::kSeek, 1, dos_error::kInvalidHandle);
  EXPECT_EQ(faulty.ReadAt(handle, 16, buffer, moved), dos_error::kInvalidHandle);
  faulty.FailNth(Operation::kWrite, 1, dos_error::kAccessDenied);
  EXPECT_EQ(faulty.WriteAt(handle, 16, std::string_view("x"), moved), dos_error::kAccessDenied);
  // The refused move of ReadAt and the good move of WriteAt make two.
  EXPECT_EQ(faulty.Calls(Operation::kSeek), 2);
  EXPECT_EQ(faulty.Calls(Operation::kRead), 0);  // the failed move ended the first request
  EXPECT_EQ(faulty.Calls(Operation::kWrite), 1);

  // Paths and letter case may differ between a rule and the open; both spellings of the file must
  // match it. The rule on other.dat names byte 16, which the first two reads cover, and must still
  // leave them alone.
  faulty.FailCovering(Operation::kRead, "C:\\ALLUSERS.DAT", 40, dos_error::kReadFault);
  faulty.FailCovering(Operation::kRead, "other.dat", 16, dos_error::kReadFault);
  faulty.DeviceErrorCovering(Operation::kWrite, "allusers.dat", 70, kDriveNotReady,
                             AfterDeviceError::kRequestFails);
  int result = 0;
  struct Read {
    std::int64_t offset;
    std::size_t count;
    int result;
  };
  // The end of a range is not part of it: 16+24 stops at byte 39 and succeeds, while 16+25 takes
  // in byte 40 and fails. A read from 41 starts just past it.
  const Read reads[] = {
      {16, 24, 0},
      {16, 25, RefusedResult(dos_error::kReadFault)},
      {40, 1, RefusedResult(dos_error::kReadFault)},
      {41, 16, 0},
      {32, 16, RefusedResult(dos_error::kReadFault)},
  };
  for (const Read& read : reads) {
    std::string block(read.count, ' ');
    std::size_t count = read.count;
    TransferBlock(faulty, handle, kTransferRead, read.offset, block, count, result);
    EXPECT_EQ(result, read.result) << read.offset << "+" << read.count;
  }
  // Through the handle's own position too: 32 to 48 holds byte 40.
  std::int64_t position = 0;
  ASSERT_EQ(faulty.Seek(handle, 32, platform::SeekMethod::kFromStart, position), 0);
  // Called directly and not through TransferBlock, so the plain DOS code comes back without the
  // 256.
  EXPECT_EQ(faulty.Read(handle, buffer, moved), dos_error::kReadFault);
  std::string one = "w";
  std::size_t count = 1;
  TransferBlock(faulty, handle, kTransferWrite, 70, one, count, result);
  EXPECT_EQ(result, RefusedResult(dos_error::kFailOnCriticalError));
  // Byte 71 lies next to the faulty byte 70, and a write there must go through.
  count = 1;
  TransferBlock(faulty, handle, kTransferWrite, 71, one, count, result);
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace veltra
