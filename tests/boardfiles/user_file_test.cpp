#include <gtest/gtest.h>

#include <fstream>

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/board_stage_test.hpp"

namespace veltra {
namespace {

using testkit::Board;
using testkit::BoardRun;
using testkit::BoardStageTest;
using testkit::BoardUser;
using testkit::Operation;
using testkit::ReadFileBytes;
using testkit::Trimmed;
namespace layout = testkit::board_layout;

constexpr RewriteOutcome kWritten = RewriteOutcome::kWritten;
constexpr RewriteOutcome kChanged = RewriteOutcome::kChangedMeanwhile;

// Record n's protocol byte given `desired` where it holds `expected`, as the pass and the undo
// write it: through a window of the record.
RewriteOutcome SwapProtocol(Program& program, std::int64_t n, std::uint8_t expected,
                            std::uint8_t desired) {
  UserRecordWindows windows(program, UserRecordWindows::kWindowBytes);
  EXPECT_TRUE(windows.Open(n, n + 1));
  return windows.Swap(n, expected, desired, 0);
}

class UserFileTest : public BoardStageTest {
 protected:
  // Writes the board and points the run at its user file.
  void Use(const Board& board) { run().user_file_path = Write(board).string(); }
  std::string UserFile() { return ReadFileBytes(run().user_file_path); }
};

TEST_F(UserFileTest, TheHeaderGivesTheRecordLength) {
  const struct {
    const char* what;
    // The word is stored low byte first: 9C 01 is 1 * 256 + 156 = 412.
    std::string header_word;
    int record_length;
  } cases[] = {
      {"412", "\x9c\x01", 412},
      {"7F FF kept", "\xff\x7f", 32767},
      {"file of 12 bytes: blanks", "", 8224},
  };
  for (const auto& c : cases) {
    BoardRun fixture;
    fixture.StartUp();
    Board board;
    if (c.header_word.empty()) {
      // The cut leaves no length word to read, so blanks are taken for it: 32 * 256 + 32 = 8224.
      board.users_raw.truncate_to = 12;
    } else {
      board.users_raw.Patch(layout::kHeaderRecordLength, c.header_word);
    }
    fixture.run().user_file_path = fixture.Write(board).string();
    EXPECT_EQ(fixture.RunTrapped(OpenUserFile), -1) << c.what;
    EXPECT_EQ(fixture.access().record_length, c.record_length) << c.what;
    EXPECT_EQ(fixture.access().record_buffer, std::string(c.record_length, ' ')) << c.what;
    EXPECT_EQ(fixture.run().context_message, "ERROR reading ALLUSERS.DAT") << c.what;
  }
}

TEST_F(UserFileTest, ARecordLengthTooShortForTheProtocolByteIsRefusedBeforeAnyRecord) {
  // The protocol code is byte 411 of a record, counted from 0, so 412 is the shortest length that
  // holds it; the test above accepts 412 and this one refuses 411.
  const struct {
    std::string header_word;
    const char* message;
  } cases[] = {
      {std::string("\0\0", 2), "ALLUSERS.DAT record length 0 is too short"},
      {"\x2c\x01", "ALLUSERS.DAT record length 300 is too short"},
      {"\x9b\x01", "ALLUSERS.DAT record length 411 is too short"},
      // Taken as 256, but named as stored, so that the operator finds it in the file.
      {std::string("\x00\x80", 2), "ALLUSERS.DAT record length 32768 is too short"},
      {"\xff\xff", "ALLUSERS.DAT record length 65535 is too short"},
  };
  for (const auto& c : cases) {
    BoardRun fixture;
    fixture.StartUp();
    Board board;
    board.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 9});
    board.users_raw.Patch(layout::kHeaderRecordLength, c.header_word);
    fixture.run().user_file_path = fixture.Write(board).string();
    std::string before = ReadFileBytes(fixture.run().user_file_path);
    // The status is 1 because the run ends here, while -1 in the other tests means that it went
    // on.
    EXPECT_EQ(fixture.RunTrapped(OpenUserFile), 1) << c.message;
    EXPECT_EQ(Trimmed(fixture.scripted.Row(20)), c.message);
    EXPECT_EQ(fixture.faulty.Calls(Operation::kRead), 1) << c.message;  // the header only
    EXPECT_EQ(fixture.faulty.Calls(Operation::kWrite), 0) << c.message;
    EXPECT_EQ(fixture.faulty.Calls(Operation::kClose), 1) << c.message;  // by the shutdown
    EXPECT_EQ(ReadFileBytes(fixture.run().user_file_path), before) << c.message;
  }
}

TEST_F(UserFileTest, UserRecordsEndWithTheLastCompleteOne) {
  Board board;
  board.record_length = 450;
  board.AddUser({.name = "ONE"}).AddUser({.name = "TWO"});
  // A size of 1799 has room for the header and two users, 3 * 450 = 1350, and for 449 bytes more,
  // one too few for a record 3. So end(), which is one past the last record, stays at 3.
  board.users_raw.truncate_to = 450 * 3 + 449;
  Use(board);
  ASSERT_EQ(RunTrapped(OpenUserFile), -1);
  UserRecordWindows windows(program(), UserRecordWindows::kWindowBytes);
  ASSERT_TRUE(windows.Open(1));
  EXPECT_EQ(access().record_position, 450);
  ASSERT_EQ(windows.end(), 3);
  EXPECT_EQ(DecodeUserRecord(windows.Record(1)).user_name, "ONE");
  EXPECT_EQ(DecodeUserRecord(windows.Record(2)).user_name, "TWO");
  EXPECT_FALSE(windows.Open(3));
}

TEST_F(UserFileTest, DecodesTheFieldsThatDecideAChange) {
  Board board;
  board.AddUser({.status = 0, .name = "JOHN DOE", .level = "Normal", .protocol = 9})
      .AddUser({.status = 1, .name = "GONE", .level = "Twit", .protocol = 25})
      .AddUser({.status = -1, .name = std::string(25, 'N'), .level = "Sysop     "})
      .AddUser({.name = "LONG NAME", .level = "Normal"});
  // This is the length byte of the fourth user's name, found at record 4 because the header takes
  // record 0. Being above 25, it makes the name read as empty, while the level still decodes.
  board.users_raw.Byte(4 * 512 + layout::kUserNameField, 26);  // above the room of 25
  Use(board);
  ASSERT_EQ(RunTrapped(OpenUserFile), -1);
  // The level in the third row keeps its five trailing blanks, and a status of -1 has to come back
  // negative.
  const struct {
    std::int32_t status;
    std::string name;
    std::string level;
    std::uint8_t protocol;
  } expected[] = {
      {0, "JOHN DOE", "Normal", 9},
      {1, "GONE", "Twit", 25},
      {-1, std::string(25, 'N'), "Sysop     ", 0},
      {0, "", "Normal", 0},
  };
  UserRecordWindows windows(program(), UserRecordWindows::kWindowBytes);
  ASSERT_TRUE(windows.Open(1));
  ASSERT_EQ(windows.end(), 5);
  for (int n = 1; n <= 4; ++n) {
    UserRecord record = DecodeUserRecord(windows.Record(n));
    EXPECT_EQ(record.record_status, expected[n - 1].status) << n;
    EXPECT_EQ(record.user_name, expected[n - 1].name) << n;
    EXPECT_EQ(record.level_name, expected[n - 1].level) << n;
    EXPECT_EQ(record.protocol_code, expected[n - 1].protocol) << n;
  }
}

TEST_F(UserFileTest, CodesAboveTwentyAndUnassignedSlotsStandForUnknown) {
  run().protocol_table[11] = {"HS/Link", "H", false};
  // One blank as the letter marks a slot as unassigned, so code 12 becomes 0. Entry 13 has an
  // empty letter instead and keeps its own index.
  run().protocol_table[12] = {"", " ", false};
  // Entry 13 as created: no letter at all, as on a board without external protocols.
  const struct {
    std::uint8_t code;
    int index;
  } cases[] = {{0, 0}, {9, 9}, {10, 10}, {11, 11}, {12, 0}, {13, 13}, {20, 20}, {21, 0}, {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(ProtocolIndex(run(), c.code), c.index) << int{c.code};
}

TEST_F(UserFileTest, AChangeWritesTheProtocolByteAndNothingElse) {
  Board board;
  board.AddUser({.name = "ONE", .level = "Normal", .protocol = 9})
      .AddUser({.name = "TWO", .level = "Normal", .protocol = 2});
  Use(board);
  ASSERT_EQ(RunTrapped(OpenUserFile), -1);
  std::string expected = UserFile();
  expected[2 * 512 + 200] = 'X';
  expected[2 * 512 + 411] = 4;
  EXPECT_EQ(RunTrapped([&](Program& p) {
              UserRecordWindows windows(p, UserRecordWindows::kWindowBytes);
              ASSERT_TRUE(windows.Open(2, 3));
              // Another program changes the same record meanwhile; that change must survive.
              {
                std::fstream other(run().user_file_path,
                                   std::ios::in | std::ios::out | std::ios::binary);
                other.seekp(2 * 512 + 200);
                other.put('X');
              }
              EXPECT_EQ(windows.Swap(2, 2, 4, 0), kWritten);
              EXPECT_EQ(faulty.Calls(Operation::kWrite), 1);
              // A byte that no longer holds the protocol decided on is left as it is.
              EXPECT_EQ(windows.Swap(2, 2, 7, 0), kChanged);
            }),
            -1);
  EXPECT_EQ(UserFile(), expected);
}

TEST_F(UserFileTest, AWriteThatFailsOrFallsShortEndsTheRunInTheFileErrorReport) {
  const struct {
    const char* what;
    bool short_write;
    const char* report;
  } cases[] = {
      {"refused", false, "ECode error: 261, Element: 0"},
      {"nothing written", true, "ECode error: 285, Element: 0"},
  };
  for (const auto& c : cases) {
    BoardRun fixture;
    fixture.StartUp();
    Board board;
    board.AddUser({.name = "ONE", .level = "Normal", .protocol = 9});
    fixture.run().user_file_path = fixture.Write(board).string();
    std::string before = ReadFileBytes(fixture.run().user_file_path);
    if (c.short_write) {
      fixture.faulty.ShortTransferNth(Operation::kWrite, 1, 0);
    } else {
      fixture.faulty.FailNth(Operation::kWrite, 1, platform::dos_error::kAccessDenied);
    }
    int status = fixture.RunTrapped([](Program& p) {
      OpenUserFile(p);
      SwapProtocol(p, 1, 9, 4);
    });
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(Trimmed(fixture.scripted.Row(22)), c.report) << c.what;
    EXPECT_EQ(fixture.faulty.Calls(Operation::kClose), 1) << c.what;
    EXPECT_EQ(ReadFileBytes(fixture.run().user_file_path), before) << c.what;
  }
}

TEST_F(UserFileTest, RecordsFarBeyondTheSixteenBitRangeAreReachedAndWritten) {
  // A sparse file: 70000 records of 32767 bytes put the last one beyond 2 GB.
  constexpr std::int64_t kRecord = 70000;
  constexpr std::int64_t kLength = 32767;
  Board board;
  board.record_length = kLength;
  Use(board);
  std::filesystem::resize_file(run().user_file_path, (kRecord + 1) * kLength);
  {
    Board far;
    far.record_length = kLength;
    far.AddUser({.name = "FAR AWAY", .level = "Normal", .protocol = 3});
    std::string record = far.UserFileBytes().substr(kLength);
    std::fstream file(run().user_file_path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(kRecord * kLength);
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  ASSERT_EQ(RunTrapped(OpenUserFile), -1);
  {
    UserRecordWindows windows(program(), UserRecordWindows::kWindowBytes);
    ASSERT_TRUE(windows.Open(kRecord));
    EXPECT_EQ(access().record_position, kRecord * kLength);
    EXPECT_EQ(DecodeUserRecord(windows.Record(kRecord)).user_name, "FAR AWAY");
    EXPECT_FALSE(windows.Open(kRecord + 1));
  }
  ASSERT_EQ(RunTrapped([&](Program& p) { EXPECT_EQ(SwapProtocol(p, kRecord, 3, 7), kWritten); }),
            -1);
  std::ifstream file(run().user_file_path, std::ios::binary);
  file.seekg(kRecord * kLength + 411);
  EXPECT_EQ(file.get(), 7);
}

// The undo reaches records from the end of the file down. A walk that comes down from the
// window right above into the next asks the host to read that one in whole (read-ahead follows
// only a walk upwards); one that jumps far down, past a window's worth of records, does not,
// so that an undo of a few changes far apart reads no more than the pages it looks at.
TEST_F(UserFileTest, AWalkDownTheFileAsksForTheWindowsItComesDownInto) {
  Board board;
  for (int i = 0; i < 20; ++i) board.AddUser({.name = "USER", .level = "Normal", .protocol = 2});
  Use(board);
  ASSERT_EQ(RunTrapped(OpenUserFile), -1);
  UserRecordWindows windows(program(), 4 * 512);  // four records a window
  const struct {
    std::int64_t record;
    int read_aheads;  // asked so far
  } steps[] = {{20, 0}, {18, 0}, {16, 1}, {13, 1}, {12, 2}, {3, 2}, {1, 2}};
  for (const auto& step : steps) {
    ASSERT_TRUE(windows.Reach(step.record)) << step.record;
    EXPECT_EQ(faulty.ReadAheads(), step.read_aheads) << step.record;
  }
}

// Where a record's protocol byte lies, for the pass, the undo and a journal's entries alike. A
// record number read from a damaged journal can lie beyond any file: its offset wraps (the
// reader then refuses it) rather than overflowing, which a constant expression would not allow.
TEST(ProtocolByteOffset, IsTheRecordsOwnByteAndWrapsForARecordBeyondAnyFile) {
  static_assert(ProtocolByteOffset(1, 412) == 823);
  static_assert(ProtocolByteOffset(3, 512) == 3 * 512 + 411);
  constexpr std::int64_t kBeyondAnyFile = std::int64_t{1} << 62;
  constexpr std::int64_t wrapped = ProtocolByteOffset(kBeyondAnyFile, 512);
  EXPECT_EQ(wrapped, 411);
  EXPECT_EQ(ProtocolByteOffset(70000, 32767), std::int64_t{70000} * 32767 + 411);
}

}  // namespace
}  // namespace veltra
