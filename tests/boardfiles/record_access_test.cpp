/*
 * Reads fixed-length records from a small file through OpenBoardFile, BlankRecordBuffer,
 * ReadRecord and CloseBoardFile, which share one RecordAccess with the handle, buffer, position
 * and transfer count. The file has to be opened and the buffer sized before a record is read. The
 * fault injector counts the calls to DOS and makes chosen ones fail.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "boardfiles/record_access.hpp"
#include "testkit/checks/board_stage_test.hpp"

namespace veltra {
namespace {

using testkit::BoardRun;
using testkit::BoardStageTest;
using testkit::Operation;
using testkit::Trimmed;

class RecordAccessTest : public BoardStageTest {
 protected:
  // A file of three 4-byte records and a 2-byte tail: "AAAABBBBCCCCDD".
  void SetUp() override {
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before a test opens it.
    std::ofstream(File("RECORDS.DAT"), std::ios::binary) << "AAAABBBBCCCCDD";
  }
  void OpenRecords() {
    OpenBoardFile(program(), File("RECORDS.DAT").string(), kReadDenyNone);
    BlankRecordBuffer(access(), 4);
  }
};

TEST_F(RecordAccessTest, RecordNIsAtRecordLengthTimesN) {
  OpenRecords();
  ReadRecord(program(), 2);
  EXPECT_EQ(access().record_buffer, "CCCC");
  EXPECT_EQ(access().record_position, 8);
  ReadRecord(program(), 1);
  EXPECT_EQ(access().record_buffer, "BBBB");
  EXPECT_EQ(faulty.Calls(Operation::kSeek), 2);  // one move per record, no length query
}

// Record 0 takes a path of its own: its length query fills file_length, and the read must still
// start at the front although the position stood at 12.
TEST_F(RecordAccessTest, RecordZeroQueriesTheLengthAndRewindsFirst) {
  OpenRecords();
  ReadRecord(program(), 2);
  access().file_length = -1;
  ReadRecord(program(), 0);  // the position stood after record 2
  EXPECT_EQ(access().record_buffer, "AAAA");
  EXPECT_EQ(access().file_length, 14);
}

// Record 3 starts at 12 in a file of 14 bytes, so two bytes arrive and the blanks behind them
// stay. Record 5 would start at 20 and brings nothing, leaving the old contents in place: only
// transfer_count tells that the buffer is stale.
TEST_F(RecordAccessTest, AShortReadKeepsTheRestOfTheBuffer) {
  OpenRecords();
  ReadRecord(program(), 3);
  EXPECT_EQ(access().transfer_count, 2u);
  EXPECT_EQ(access().record_buffer, "DD  ");
  ReadRecord(program(), 5);
  EXPECT_EQ(access().transfer_count, 0u);
  EXPECT_EQ(access().record_buffer, "DD  ");
}

TEST_F(RecordAccessTest, CloseForgetsTheHandleAndASecondCloseDoesNothing) {
  OpenRecords();
  EXPECT_NE(access().file_handle, 0);
  CloseBoardFile(program());
  EXPECT_EQ(access().file_handle, 0);
  CloseBoardFile(program());
  EXPECT_EQ(faulty.Calls(Operation::kClose), 1);
}

// The reported number is 256 plus the DOS error, so file not found, 2, appears as 258. A failed
// close does not forget the handle, so the shutdown tries again and the count is 2.
TEST_F(RecordAccessTest, AFailingFileRoutineEndsTheRunInTheFileErrorReport) {
  using platform::dos_error::kFileNotFound;
  using platform::dos_error::kInvalidHandle;
  using platform::dos_error::kReadFault;
  const struct {
    const char* what;
    Operation operation;
    platform::DosError error;
    int record;
    const char* report;
    int closes;  // a file left open is closed on the way out, and only then
  } cases[] = {
      {"open", Operation::kOpen, kFileNotFound, 1, "ECode error: 258, Element: 0", 0},
      {"length query", Operation::kSeek, kInvalidHandle, 0, "ECode error: 262, Element: 0", 1},
      {"read", Operation::kRead, kReadFault, 1, "ECode error: 286, Element: 0", 1},
      {"close", Operation::kClose, kInvalidHandle, 1, "ECode error: 262, Element: 0", 2},
  };
  for (const auto& c : cases) {
    BoardRun fixture;
    fixture.StartUp();
    std::ofstream(fixture.File("RECORDS.DAT"), std::ios::binary) << "AAAABBBB";
    // The first seek is the length query only because that case reads record 0; with another
    // record it would be the move to the record.
    fixture.faulty.FailNth(c.operation, 1, c.error);
    int status = fixture.RunTrapped([&](Program& p) {
      OpenBoardFile(p, fixture.File("RECORDS.DAT").string(), kReadDenyNone);
      BlankRecordBuffer(p.access, 4);
      ReadRecord(p, c.record);
      CloseBoardFile(p);
    });
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(Trimmed(fixture.scripted.Row(22)), c.report) << c.what;
    EXPECT_EQ(fixture.faulty.Calls(Operation::kClose), c.closes) << c.what;
    EXPECT_TRUE(fixture.scripted.host.tones().empty()) << c.what;
  }
}

}  // namespace
}  // namespace veltra
