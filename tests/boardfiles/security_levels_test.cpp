/*
 * Checks how ReadSecurityLevels turns SECLEVEL.DAT into the list of lines the operator chooses
 * from. Boards are built with levels in a chosen file order, read under the error trap, and the
 * lines compared with their expected order and padding. The level number decides the order but
 * does not appear in the line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "boardfiles/security_levels.hpp"
#include "testkit/checks/board_stage_test.hpp"

namespace veltra {
namespace {

using testkit::Board;
using testkit::BoardRun;
using testkit::BoardStageTest;
using testkit::Operation;
namespace layout = testkit::board_layout;

class SecurityLevelsTest : public BoardStageTest {
 protected:
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    // last_level is the index of the last line and not a count, so -1 stands for no levels and
    // gives an empty result.
    for (int i = 0; i <= run().last_level; ++i) lines.push_back(run().level_list[i]);
    return lines;
  }
  // Reads the levels of a board and gives the lines, failing the test when the run ends.
  std::vector<std::string> ReadLevels(const Board& board) {
    Write(board);
    EXPECT_EQ(RunTrapped(ReadSecurityLevels), -1);
    return Lines();
  }
};

TEST_F(SecurityLevelsTest, LinesFollowTheLevelNumbers) {
  Board board;
  board.AddLevel(100, "Sysop").AddLevel(5, "Twit").AddLevel(20, "Normal").AddLevel(0, "Zero");
  EXPECT_EQ(ReadLevels(board), (std::vector<std::string>{"( )-Zero      ", "( )-Twit      ",
                                                         "( )-Normal    ", "( )-Sysop     "}));
  EXPECT_EQ(run().context_message, "ERROR reading SECLEVEL.DAT");
  EXPECT_EQ(access().file_handle, 0);
  EXPECT_EQ(faulty.Calls(Operation::kClose), 1);
}

// The sort key has room for four characters: 12345 sorts as 2345, between 2000 and 3000, and 10000
// as 0000. The 999 still comes first, because its key starts with a blank, which is below '0'.
TEST_F(SecurityLevelsTest, NumbersOfFiveDigitsSortByTheirLastFour) {
  Board board;
  board.AddLevel(3000, "C3000").AddLevel(12345, "B12345").AddLevel(999, "A999");
  board.AddLevel(10000, "Z10000").AddLevel(2000, "D2000").AddLevel(1000, "E1000");
  EXPECT_EQ(ReadLevels(board),
            (std::vector<std::string>{"( )-A999      ", "( )-Z10000    ", "( )-E1000     ",
                                      "( )-D2000     ", "( )-B12345    ", "( )-C3000     "}));
}

// A name is padded to ten characters, but an empty one gives only nine blanks, so these lines are
// one character shorter than the others.
TEST_F(SecurityLevelsTest, ANameThatReadsAsEmptyStillGivesALine) {
  Board board;
  board.AddLevel(1, "").AddLevel(2, "Full Name!").AddLevel(3, "Eleven");
  // Records count from 0, so this is the length byte of the third level, whose name "Eleven" then
  // reads as empty.
  board.levels_raw.Byte(2 * layout::kLevelRecordBytes, 11);  // above the room of 10
  EXPECT_EQ(ReadLevels(board),
            (std::vector<std::string>{std::string("( )-") + std::string(9, ' '), "( )-Full Name!",
                                      std::string("( )-") + std::string(9, ' ')}));
}

// A record has 592 bytes. With 587 of them the fourth record lacks five and counts; with 586 it
// lacks six and is dropped. The same limit leaves a file of 586 bytes without any level.
TEST_F(SecurityLevelsTest, ARecordCountsWhenAtMostFiveOfItsBytesAreMissing) {
  const struct {
    std::size_t file_bytes;
    int levels;
  } cases[] = {
      {592 * 3 + 590, 4}, {592 * 3 + 587, 4}, {592 * 3 + 586, 3}, {0, 0}, {586, 0},
  };
  for (const auto& c : cases) {
    BoardRun fixture;
    fixture.StartUp();
    Board board;
    for (std::uint16_t n = 1; n <= 4; ++n) board.AddLevel(n * 10, "L" + std::to_string(n));
    board.levels_raw.truncate_to = c.file_bytes;
    fixture.Write(board);
    EXPECT_EQ(fixture.RunTrapped(ReadSecurityLevels), -1);
    EXPECT_EQ(fixture.run().last_level, c.levels - 1) << c.file_bytes;
  }
}

TEST_F(SecurityLevelsTest, AtMostAHundredLevelsAreRead) {
  Board board;
  // The highest level is stored first, so the test can tell a limit on records read from one
  // applied after sorting, which would keep 1 to 100.
  for (std::uint16_t n = 150; n >= 1; --n) board.AddLevel(n, "L" + std::to_string(n));
  std::vector<std::string> lines = ReadLevels(board);
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(run().last_level, 99);
  // Records 0 to 99 hold the levels 150 down to 51.
  EXPECT_EQ(lines.front(), "( )-L51       ");
  EXPECT_EQ(lines.back(), "( )-L150      ");
  EXPECT_EQ(run().level_list[100], "");
}

}  // namespace
}  // namespace veltra
