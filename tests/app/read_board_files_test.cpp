/*
 * Runs the opening of the program, OpenTitleScreen and then ReadBoardFiles, against a scripted
 * machine and a board written out beforehand, and checks the screen, the clock, the key queue and
 * the exit status. The fixture holds a good board; a test may alter it, must Write it, and only
 * then calls Start. Screens that exist only midway are caught by hooks on the DOS open calls. The
 * failure test spoils a copy of the board, or its DOS calls, in a separate BoardRun for each case.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/main_sequence.hpp"
#include "console/painting.hpp"
#include "platform/pc_keys.hpp"
#include "testkit/checks/board_stage_test.hpp"

// In the harness's namespace: its board, fixture and screen helpers need no qualification.
namespace veltra::testkit {
namespace {

// The attribute byte a logical colour pair gets on the colour display of these tests.
int MappedAttribute(ColourPair pair) {
  // A second program does the mapping, so the screen and current attribute of the program under
  // test stay untouched.
  ScriptedProgram other;
  SetColours(other.program.console, other.program.screen, pair);
  return other.program.screen.current_attribute;
}

// What the screen showed at one moment.
struct Screen {
  // Index 0 is unused, so that an index is the screen's own row number.
  std::vector<std::string> rows;     // rows 1-25 at [1]..[25]
  std::vector<int> first_attribute;  // attribute of the first non-blank cell inside the frame
};

// Takes a copy, because the program goes on drawing on the same machine once a hook returns.
Screen Capture(const platform::Machine& machine) {
  Screen screen{std::vector<std::string>(26), std::vector<int>(26, -1)};
  for (int row = 1; row <= 25; ++row) {
    screen.rows[row] = platform::ScreenRow(machine, row);
    // The search starts at index 1, past the left edge, and skips blanks and vertical edges. Index
    // 78 is column 79, the right side of the frame, so only hits below it count; a row without one
    // keeps -1. Strings count from 0 and columns from 1: index 13 is column 14.
    std::size_t at = screen.rows[row].find_first_not_of(" \xBA", 1);
    if (at != std::string::npos && at < 78) {
      screen.first_attribute[row] = machine.AttributeAt(row, static_cast<int>(at) + 1);
    }
  }
  return screen;
}

class BoardStartTest : public BoardStageTest {
 protected:
  BoardStartTest() {
    board.name = "THE QUILLMOOR BBS";
    board.AddLevel(20, "Normal").AddLevel(10, "New User");
    board.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 9});
  }

  // The start of a run: the title screen, then the board files.
  int Start() {
    // RunTrapped turns a halt into a return value: the tests take -1 for a run that got through
    // both calls and 1 for one that stopped with an error.
    return RunTrapped([](Program& p) {
      OpenTitleScreen(p);
      ReadBoardFiles(p);
    });
  }

  Board board;
  // Looked up through SetColours rather than written as numbers, so the tests compare roles,
  // highlighted or done, and not a fixed palette.
  const int highlight = MappedAttribute(kHighlightText);
  const int done = MappedAttribute(kDoneText);
};

TEST_F(BoardStartTest, ScreenByScreenUpToTheBlankRowsBeforeTheFirstList) {
  Write(board);
  Screen reading_configuration, reading_levels;
  // Both hooks must be in place before Start. The first open is MAKEWILD.DAT, caught while its
  // line is still highlighted and the board's name is unknown; the second is SECLEVEL.DAT, when
  // the name is on row 6 and the first line has turned to the done colour.
  faulty.BeforeNth(Operation::kOpen, 1, [&] { reading_configuration = Capture(scripted.machine); });
  faulty.BeforeNth(Operation::kOpen, 2, [&] { reading_levels = Capture(scripted.machine); });
  ASSERT_EQ(Start(), -1);
  Screen last = Capture(scripted.machine);

  EXPECT_EQ(Trimmed(reading_configuration.rows[8]), "Reading MAKEWILD.DAT");
  EXPECT_EQ(reading_configuration.first_attribute[8], highlight);
  EXPECT_EQ(Trimmed(reading_configuration.rows[6]), "");
  EXPECT_EQ(Trimmed(reading_configuration.rows[10]), "");
  EXPECT_EQ(Trimmed(reading_configuration.rows[23]), "DOS Version 5.00 detected.");

  EXPECT_EQ(Trimmed(reading_levels.rows[8]), "Reading MAKEWILD.DAT");
  EXPECT_EQ(reading_levels.first_attribute[8], done);
  EXPECT_EQ(Trimmed(reading_levels.rows[6]), "THE QUILLMOOR BBS");
  EXPECT_EQ(reading_levels.first_attribute[6], highlight);
  EXPECT_EQ(Trimmed(reading_levels.rows[10]), "Reading SECLEVEL.DAT");
  EXPECT_EQ(reading_levels.first_attribute[10], highlight);

  for (int row = 1; row <= 5; ++row) EXPECT_EQ(last.rows[row], reading_levels.rows[row]) << row;
  EXPECT_EQ(last.rows[6], reading_levels.rows[6]);
  // This range takes in the DOS version line on row 23 as well as the reading lines.
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(Trimmed(last.rows[row]), "") << row;
  EXPECT_EQ(last.rows[24], reading_levels.rows[24]);  // the frame's lower edge stays
  EXPECT_EQ(scripted.machine.cursor().row, 8);
  EXPECT_EQ(program().screen.current_attribute, highlight);
  EXPECT_NEAR(scripted.host.elapsed(), 1.0, 0.1);  // the pause, with nothing typed
  EXPECT_EQ(run().last_level, 1);
  EXPECT_EQ(access().file_handle, 0);
}

TEST_F(BoardStartTest, AKeyEndsThePauseAndDoesNotReachTheList) {
  Write(board);
  // The key comes a quarter of a second into a pause that otherwise lasts about one second. Both
  // queues must end empty: a key left over would be taken as input by whatever reads the keyboard
  // next.
  scripted.host.TypeAfter(0.25, platform::pc_key::kEnter);
  ASSERT_EQ(Start(), -1);
  EXPECT_LT(scripted.host.elapsed(), 0.5);
  EXPECT_EQ(scripted.host.keys_left(), 0u);
  EXPECT_EQ(scripted.machine.PendingKeys(), 0u);
}

TEST_F(BoardStartTest, AnEmptyBoardNameLeavesRowSixBlank) {
  board.name = "";
  Write(board);
  ASSERT_EQ(Start(), -1);
  EXPECT_EQ(Trimmed(scripted.Row(6)), "");
}

TEST_F(BoardStartTest, EachWayABoardFailsNamesWhatTheRunWasDoing) {
  const std::string folder = testkit::TemporaryFolder().path().string();  // gone by now
  // The folder has 54 characters and the file name 12, together 66. "Unable to locate " takes 17
  // of the 76 columns and the dots 3, which leaves 56, so the first 10 characters are cut: the
  // drive, its backslash and seven of the D's.
  const std::string kLongFolder = "C:\\" + std::string(50, 'D') + "\\";
  const struct {
    const char* what;
    std::function<void(Board&, testkit::FaultyDos&)> spoil;
    // May hold {board}, which the loop replaces with the folder of that case's fixture.
    std::string row20;
    std::string row22;
  } cases[] = {
      {"no configuration file", [](Board& b, auto&) { b.configuration_raw.omit = true; },
       "Unable to locate MAKEWILD.DAT", ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      {"no user-file folder stored",
       [](Board& b, auto&) {
         // The file is still there but names no folder, hence ERROR reading and not Unable to
         // locate.
         b.configuration_raw.Byte(testkit::board_layout::kUserFolderField, 0);
       },
       "ERROR reading MAKEWILD.DAT", ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      {"user-file folder missing", [&](Board& b, auto&) { b.user_folder = folder + "/"; },
       "Unable to locate " + folder + "/ALLUSERS.DAT",
       ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      {"user-file folder without its separator",
       [](Board& b, auto&) { b.user_folder = "C:\\WILDCAT"; },
       "Unable to locate C:\\WILDCATALLUSERS.DAT", ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      // The frame holds 76 characters: the folders give way from the left, the file's name
      // stays.
      {"long user-file folder missing", [&](Board& b, auto&) { b.user_folder = kLongFolder; },
       "Unable to locate ..." + (kLongFolder + "ALLUSERS.DAT").substr(kLongFolder.size() + 12 - 56),
       ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      {"no security-level file", [](Board& b, auto&) { b.levels_raw.omit = true; },
       "Unable to locate SECLEVEL.DAT", ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      {"no user file", [](Board& b, auto&) { b.users_raw.omit = true; },
       "Unable to locate {board}/ALLUSERS.DAT", ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"},
      {"configuration read fails",
       [](Board&, testkit::FaultyDos& f) {
         f.FailNth(Operation::kRead, 1, platform::dos_error::kReadFault);
       },
       "", "ECode error: 286, Element: 0"},
      {"security-level read fails",
       [](Board&, testkit::FaultyDos& f) {
         // Reads are counted over the whole run, so this number depends on the configuration
         // taking a single read.
         f.FailNth(Operation::kRead, 2, platform::dos_error::kReadFault);
       },
       "", "ECode error: 286, Element: 0"},
  };
  for (const auto& c : cases) {
    // A new run for each case keeps call counts, planted faults and screen text from reaching the
    // next one.
    BoardRun fixture;
    fixture.StartUp();
    // The spoiling works on a copy and comes before Write, so the files carry the damage while the
    // fixture's board stays good.
    Board spoilt = board;
    c.spoil(spoilt, fixture.faulty);
    fixture.Write(spoilt);
    int status = fixture.RunTrapped([](Program& p) {
      OpenTitleScreen(p);
      ReadBoardFiles(p);
    });
    EXPECT_EQ(status, 1) << c.what;
    std::string row20 = c.row20;
    if (std::size_t at = row20.find("{board}"); at != std::string::npos) {
      row20.replace(at, 7, fixture.folder().string());
    }
    EXPECT_EQ(Trimmed(fixture.scripted.Row(20)), row20) << c.what;
    EXPECT_EQ(Trimmed(fixture.scripted.Row(22)), c.row22) << c.what;
    // Whatever was open when the run failed is closed: every open has its close.
    EXPECT_EQ(fixture.faulty.Calls(Operation::kClose), fixture.faulty.Calls(Operation::kOpen))
        << c.what;
  }
}

}  // namespace
}  // namespace veltra::testkit
