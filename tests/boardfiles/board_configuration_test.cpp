/*
 * Reads MAKEWILD.DAT from boards built in memory and checks what lands in the run state: board
 * name, user file path, version and protocol table. Each test describes a Board, damages its raw
 * bytes where the case needs it, writes it and runs the reader under the error trap. A result of
 * -1 means the reader came back; 1 means the run ended, and then the screen rows hold the report.
 * The count of close calls shows that the file is closed once on either way out.
 */
#include <gtest/gtest.h>

#include "boardfiles/board_configuration.hpp"
#include "testkit/checks/board_stage_test.hpp"

namespace veltra {
namespace {

using testkit::Board;
using testkit::BoardRun;
using testkit::BoardStageTest;
using testkit::Operation;
using testkit::Trimmed;
namespace layout = testkit::board_layout;

class BoardConfigurationTest : public BoardStageTest {
 protected:
  int Read() { return RunTrapped(ReadBoardConfiguration); }
};

TEST_F(BoardConfigurationTest, ReadsTheBoardAndClosesTheFile) {
  Board board;
  board.name = "THE QUILLMOOR BBS";
  board.user_folder = "C:\\WILDCAT\\";
  board.SetExternal(1, 'H', "HS/Link").SetExternal(10, '7', "Seven");
  Write(board);
  EXPECT_EQ(Read(), -1);
  EXPECT_EQ(run().board_name, "THE QUILLMOOR BBS");
  EXPECT_EQ(run().user_file_path, "C:\\WILDCAT\\ALLUSERS.DAT");
  EXPECT_EQ(run().board_version_text, "3.50");
  EXPECT_EQ(run().board_version, 350);
  EXPECT_EQ(run().last_protocol, 20);
  // External protocol n fills table entry 10 + n, so the first lands in 11 and the tenth in 20,
  // the value of last_protocol.
  EXPECT_EQ(run().protocol_table[11].letter, "H");
  EXPECT_EQ(run().protocol_table[11].name, "HS/Link");
  EXPECT_EQ(run().protocol_table[20].letter, "7");
  EXPECT_EQ(run().protocol_table[20].name, "Seven");
  EXPECT_EQ(run().protocol_table[12].letter, " ");  // an unused slot
  EXPECT_EQ(run().context_message, "ERROR reading MAKEWILD.DAT");
  EXPECT_EQ(access().file_handle, 0);
  EXPECT_EQ(faulty.Calls(Operation::kClose), 1);
}

// The cut falls at the name's length byte, so that byte and all the fields behind it read as 32.
// For the name that is too long and gives an empty text, while the user folder has room for 32
// characters and becomes 32 blanks. The version lies before the cut and keeps its value.
TEST_F(BoardConfigurationTest, AShortFileReadsAsIfBlanksFollowedItsEnd) {
  Board board;
  board.SetExternal(1, 'H', "HS/Link");
  board.configuration_raw.truncate_to = layout::kBoardNameField;  // ends before the name
  Write(board);
  EXPECT_EQ(Read(), -1);
  EXPECT_EQ(run().board_name, "");  // a length byte of 32 is above the room of 30
  EXPECT_EQ(run().user_file_path, std::string(32, ' ') + "ALLUSERS.DAT");
  EXPECT_EQ(run().board_version, 350);
  EXPECT_EQ(run().protocol_table[11].letter, " ");
  EXPECT_EQ(run().protocol_table[11].name, "");
}

// The number is the leading decimal of the text times 100: "3.5" and "3.50" both give 350, "4.1x"
// gives 410 because reading stops at the x, and "abc" gives 0. From 350 on the external protocols
// count, and the last entry moves from 10 to 20.
TEST_F(BoardConfigurationTest, TheVersionDecidesWhetherExternalProtocolsAreRead) {
  const struct {
    const char* version;
    int board_version;
    int last_protocol;
  } cases[] = {
      {"3.49", 349, 10}, {"3.5", 350, 20}, {"3.50", 350, 20}, {"abc", 0, 10}, {"4.1x", 410, 20},
  };
  for (const auto& c : cases) {
    // A run of its own for each case, since protocol entries filled by an earlier version would
    // otherwise still be there when a version below 3.50 leaves them untouched.
    BoardRun fixture;
    fixture.StartUp();
    Board board;
    board.version = c.version;
    board.SetExternal(1, 'H', "HS/Link");
    fixture.Write(board);
    EXPECT_EQ(fixture.RunTrapped(ReadBoardConfiguration), -1) << c.version;
    EXPECT_EQ(fixture.run().board_version_text, c.version);
    EXPECT_EQ(fixture.run().board_version, c.board_version) << c.version;
    EXPECT_EQ(fixture.run().last_protocol, c.last_protocol) << c.version;
    // Below 3.50 the slots stay as created: no name and no letter, not even a blank.
    EXPECT_EQ(fixture.run().protocol_table[11].letter, c.last_protocol == 20 ? "H" : "")
        << c.version;
  }
}

// "400" times 100 is 40000, above the 32767 that a signed 16-bit number holds. The run ends with
// failure 6, shown in the traceback row, instead of going on with a wrapped version.
TEST_F(BoardConfigurationTest, AVersionBeyondTheSixteenBitRangeIsAnOverflowFailure) {
  Board board;
  board.version = "400";
  Write(board);
  EXPECT_EQ(Read(), 1);
  EXPECT_EQ(Trimmed(scripted.Row(20)), "ERROR reading MAKEWILD.DAT");
  EXPECT_EQ(Trimmed(scripted.Row(21)), "++ TRACEBACK: 6");
  // The configuration file was still open at the fault; the shutdown closed it.
  EXPECT_EQ(faulty.Calls(Operation::kClose), 1);
}

// A slot is taken over only when both its name and its letter pass; otherwise both are cleared, to
// an empty name and a blank letter. The signs tried lie right at the edges: '/' is the code before
// '0' and '[' the one after 'Z', while '?' lies between them and is accepted. A small 'm' is above
// the range and is not turned into a capital.
TEST_F(BoardConfigurationTest, ExternalProtocolsNeedANameAndALetterFromZeroToCapitalZ) {
  Board board;
  board.SetExternal(1, 'M', "Megalink")
      .SetExternal(2, 'm', "Megalink")
      .SetExternal(3, 'P', "")
      .SetExternal(4, '?', "Query")
      .SetExternal(5, '0', "Zero")
      .SetExternal(6, '/', "Slash")
      .SetExternal(7, '[', "Bracket")
      .SetExternal(8, ' ', "Blank");
  // The ninth slot gets a good letter below, so its name is the only reason for refusal: length 13
  // does not fit and reads as empty.
  board.configuration_raw.Byte(layout::ExternalNameField(9), 13)
      .Patch(layout::ExternalNameField(9) + 1, "ThirteenChars");  // length above the room of 12
  // The letters stand in a row counted from 0, so offset 8 is the letter of the ninth slot.
  board.configuration_raw.Byte(layout::kExternalLetters + 8, 'T');
  Write(board);
  ASSERT_EQ(Read(), -1);
  const struct {
    int entry;
    const char* letter;
    const char* name;
  } expected[] = {
      {11, "M", "Megalink"}, {12, " ", ""}, {13, " ", ""}, {14, "?", "Query"}, {15, "0", "Zero"},
      {16, " ", ""},         {17, " ", ""}, {18, " ", ""}, {19, " ", ""},      {20, " ", ""},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(run().protocol_table[e.entry].letter, e.letter) << e.entry;
    EXPECT_EQ(run().protocol_table[e.entry].name, e.name) << e.entry;
  }
}

TEST_F(BoardConfigurationTest, AMissingVersionOrADamagedUserFolderMakesTheFileUnusable) {
  // The folder's bytes, after its length byte, for the cases that store one.
  auto folder = [](std::string text) {
    // The length byte matches the text, 12 for the folder with the line feed, so such a case can
    // fail only for the control byte inside it and not for its length.
    return std::string(1, static_cast<char>(text.size())) + text;
  };
  const struct {
    const char* what;
    std::size_t at;
    std::string bytes;
  } cases[] = {
      {"no version", layout::kVersionField, std::string(1, '\0')},
      {"no user folder", layout::kUserFolderField, std::string(1, '\0')},
      // Longer than its room: read as empty, it would name ALLUSERS.DAT in the current folder.
      {"user folder length 61", layout::kUserFolderField, "\x3d"},
      {"user folder length 255", layout::kUserFolderField, "\xff"},
      // The host would stop at the NUL and open precious.db; a control byte bends the name.
      {"NUL in the user folder", layout::kUserFolderField,
       folder(std::string("/any/path/precious.db\0", 22))},
      {"NUL first in the user folder", layout::kUserFolderField, folder(std::string("\0C:\\", 4))},
      {"line feed in the user folder", layout::kUserFolderField, folder("C:\\WILD\nCAT\\")},
      {"byte 1Fh in the user folder", layout::kUserFolderField, folder("C:\\WILDCAT\\\x1f")},
      {"tab in the user folder", layout::kUserFolderField, folder("C:\\\tWILDCAT\\")},
  };
  for (const auto& c : cases) {
    BoardRun fixture;
    fixture.StartUp();
    Board board;
    board.configuration_raw.Patch(c.at, c.bytes);
    fixture.Write(board);
    // Status 1 with an empty row 21 tells this ending from the overflow failure: the file is
    // reported as unusable, but no traceback is shown.
    EXPECT_EQ(fixture.RunTrapped(ReadBoardConfiguration), 1) << c.what;
    EXPECT_EQ(Trimmed(fixture.scripted.Row(20)), "ERROR reading MAKEWILD.DAT") << c.what;
    EXPECT_EQ(Trimmed(fixture.scripted.Row(21)), "") << c.what;
    // Closed before the trap, so the shutdown has nothing left to close.
    EXPECT_EQ(fixture.faulty.Calls(Operation::kClose), 1) << c.what;
  }
}

TEST_F(BoardConfigurationTest, AUserFolderOfBlanksAndSignsIsTakenAsStored) {
  // Only bytes below 20h are refused: a blank, DEL and bytes above 127 are characters.
  Board board;
  // The byte E9h guards against a signed comparison, which would take it as -23, below 20h, and
  // refuse a folder that is valid.
  board.user_folder = "C:\\WILD CAT\x7f\xe9\\";
  Write(board);
  EXPECT_EQ(Read(), -1);
  EXPECT_EQ(run().user_file_path, "C:\\WILD CAT\x7f\xe9\\ALLUSERS.DAT");
}

TEST_F(BoardConfigurationTest, AVersionLengthAboveTheRoomReadsAsAnEmptyVersion) {
  Board board;
  // A stored length of 0 ends the run, but one above the room does not: the text comes out empty,
  // counts as version 0 and so leaves only the ten built-in entries. The check for a missing
  // version thus goes by the stored length and not by the text.
  board.configuration_raw.Byte(layout::kVersionField, 11);
  Write(board);
  EXPECT_EQ(Read(), -1);
  EXPECT_EQ(run().board_version_text, "");
  EXPECT_EQ(run().board_version, 0);
  EXPECT_EQ(run().last_protocol, 10);
}

}  // namespace
}  // namespace veltra
