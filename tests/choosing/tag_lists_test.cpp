/*
 * Drives the security-level list and the protocol list with scripted keys and checks the painted
 * cells, the tags and the way each list ends. Row k of a list, from 1 to 8, is screen row 10 + k.
 * Level tags are kept in the selection together with a count, protocol tags in the protocol table.
 * Run gives -1 when Enter leaves with something tagged, 0 when nothing is, and -2 when the keys
 * run out, which leaves the list on the screen to be read.
 */
#include <gtest/gtest.h>

#include "choosing/tag_lists.hpp"
#include "platform/pc_keys.hpp"
#include "selection_fixture.hpp"

namespace veltra {
namespace {

namespace key = platform::pc_key;
using testkit::ColumnOf;
using testkit::NumberedLevels;
using testkit::SelectionProgram;
using testkit::Trimmed;

// Character 4 of the PC character set, a diamond; it takes the place of the blank between the
// parentheses of a tagged entry.
const std::string kDiamond = "\x04";

// The text of list row k (1-8) of the security-level list, inside the frame.
std::string LevelRow(const SelectionProgram& p, int k) {
  return p.Text(10 + k, 33, 46);
}
// The same eight rows in a wider frame: 22 cells, columns 29 to 50, between the frame's sides at
// 28 and 51.
std::string ProtocolRow(const SelectionProgram& p, int k) {
  return p.Text(10 + k, 29, 50);
}

TEST(LevelList, FirstScreen) {
  SelectionProgram p({"Normal", "Sysop"});
  EXPECT_EQ(p.Run(RunLevelList), -2);
  EXPECT_EQ(ColumnOf(p.Row(8), "Please tag security levels to modify"), 22);
  // The double-line frame characters of code page 437: corners at columns 32 and 47 with fourteen
  // cells between them, the width of "( )-" and a ten-cell name.
  EXPECT_EQ(p.Text(10, 32, 47), "\xC9" + std::string(14, '\xCD') + "\xBB");
  EXPECT_EQ(p.Text(19, 32, 47), "\xC8" + std::string(14, '\xCD') + "\xBC");
  EXPECT_EQ(p.Text(22, 2, 78),
            "    Arrows, PgUp, PgDn = Scroll       [SPACE] = toggle      [ENTER] = done   ");
  EXPECT_EQ(p.Attribute(22, 2), 0x70);
  EXPECT_EQ(LevelRow(p, 1), "( )-Normal    ");
  EXPECT_EQ(LevelRow(p, 2), "( )-Sysop     ");
  // Rows past the last level are painted as blanks.
  EXPECT_EQ(LevelRow(p, 3), std::string(14, ' '));
  // The highlight covers the row's full width, not just the text, so both its first and its last
  // cell are checked.
  EXPECT_EQ(p.Attribute(11, 33), 0x70);
  EXPECT_EQ(p.Attribute(11, 46), 0x70);
  EXPECT_EQ(p.Attribute(12, 33), 0x1E);
  EXPECT_EQ(p.Attribute(18, 46), 0x1E);
  EXPECT_EQ(p.Attribute(11, 32), 0x1E);  // the frame, in the normal colour
}

TEST(LevelList, ScrollingRepaintsTheWindow) {
  SelectionProgram p(NumberedLevels(20));
  p.host.Type(key::kEnd);
  // End on 20 levels shows entries 12 to 19 with the highlight on row 8.
  EXPECT_EQ(p.Run(RunLevelList), -2);
  EXPECT_EQ(Trimmed(LevelRow(p, 1)), "( )-Level12");
  EXPECT_EQ(Trimmed(LevelRow(p, 8)), "( )-Level19");
  EXPECT_EQ(p.Attribute(18, 40), 0x70);
  EXPECT_EQ(p.Attribute(11, 40), 0x1E);

  SelectionProgram down(NumberedLevels(20));
  down.host.Type(key::kEnd);
  down.host.Type(key::kDown);
  EXPECT_EQ(down.Run(RunLevelList), -2);
  EXPECT_EQ(Trimmed(LevelRow(down, 1)), "( )-Level19");
  // Down has turned the page while entry 19 stays highlighted, now on row 1. The seven rows below
  // must be wiped, or entries 13 to 19 of the window before would still stand there.
  for (int k = 2; k <= 8; ++k) EXPECT_EQ(LevelRow(down, k), std::string(14, ' '));
  EXPECT_EQ(down.Attribute(11, 40), 0x70);
}

TEST(LevelList, DownFromTheLastOfAHundredLevelsShowsBlankRows) {
  SelectionProgram p(NumberedLevels(100));
  p.host.Type(key::kEnd);
  p.host.Type(key::kDown);
  p.host.Type(key::kSpace);  // on entry 99
  EXPECT_EQ(p.Run(RunLevelList), -2);
  EXPECT_EQ(Trimmed(LevelRow(p, 1)), "(" + kDiamond + ")-Level99");
  // Row 8 would be entry 106 here, well past the last level, 99, and has to come out blank.
  EXPECT_EQ(LevelRow(p, 8), std::string(14, ' '));
  EXPECT_TRUE(p.program.selection.level_tagged[99]);
}

TEST(LevelList, SpaceTagsAndUntags) {
  SelectionProgram p({"Normal", "Sysop", "Twit"});
  p.host.Type(key::kDown);
  // Tags Sysop, then tags Twit and takes that tag off again, so the count must go to 2 and return
  // to 1.
  p.host.Type(key::kSpace);
  p.host.Type(key::kDown);
  p.host.Type(key::kSpace);
  p.host.Type(key::kSpace);
  p.host.Type(key::kEnter);
  EXPECT_EQ(p.Run(RunLevelList), -1);
  const RunState& run = p.program.run;
  const Selection& selection = p.program.selection;
  EXPECT_EQ(selection.levels_tagged, 1);
  EXPECT_TRUE(selection.level_tagged[1]);
  EXPECT_FALSE(selection.level_tagged[2]);
  // The mark is written into the stored line as well, so a repaint shows the tag without
  // consulting the selection.
  EXPECT_EQ(run.level_list[1], "(" + kDiamond + ")-Sysop     ");
  EXPECT_EQ(run.level_list[2], "( )-Twit      ");
  // Leaving the list clears everything from its heading to its help line.
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(Trimmed(p.Row(row)), "") << row;
}

TEST(LevelList, NothingTaggedEndsTheRun) {
  SelectionProgram p({"Normal"});
  // Tagged and untagged again, so the ending depends on the count going back to 0 and not merely
  // on Space never having been pressed.
  p.host.Type(key::kSpace);
  p.host.Type(key::kSpace);
  p.host.Type(key::kEnter);
  EXPECT_EQ(p.Run(RunLevelList), 0);
  EXPECT_EQ(p.program.selection.levels_tagged, 0);
  EXPECT_EQ(Trimmed(p.Row(12)), "NO SECURITY LEVELS CHOSEN - EXITING WITH NO CHANGES");
  // The list itself spends no time on this message.
  EXPECT_EQ(p.host.elapsed(), 0.0);
}

TEST(LevelList, EmptyListShowsBlankRowsAndCanOnlyEnd) {
  // Without level names last_level is -1. The highlight still sits on row 1, but there is no entry
  // under it for Space to tag.
  SelectionProgram p;
  p.host.Type(key::kSpace);
  p.host.Type(key::kEnd);
  p.host.Type(key::kSpace);
  p.host.Type(key::kEnter);
  EXPECT_EQ(p.Run(RunLevelList), 0);
  EXPECT_EQ(p.program.selection.levels_tagged, 0);
  EXPECT_EQ(Trimmed(p.Row(12)), "NO SECURITY LEVELS CHOSEN - EXITING WITH NO CHANGES");

  // A second program without Enter, so the empty list stays on the screen and can be examined.
  SelectionProgram waiting;
  waiting.host.Type(key::kDown);
  EXPECT_EQ(waiting.Run(RunLevelList), -2);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(LevelRow(waiting, k), std::string(14, ' '));
  EXPECT_EQ(waiting.Attribute(11, 33), 0x70);
}

TEST(LevelList, IgnoresOtherKeysAndActsOnKeysTypedAhead) {
  SelectionProgram p({"A", "B", "C", "D"});
  // Escape, a letter and a function key are all passed over; Escape does not cancel from this
  // list.
  p.host.Type(key::kEscape);
  p.host.TypeText("x");
  p.host.Type(key::kF1);
  p.host.Type(key::kDown);
  // These keys already wait while the list handles the first Down, and it acts on them in turn:
  // the second Down reaches entry 2, Space tags it and Enter leaves. The protocol list drops such
  // keys instead.
  p.host.TypeAhead(key::kDown);
  p.host.TypeAhead(key::kSpace);
  p.host.TypeAhead(key::kEnter);
  EXPECT_EQ(p.Run(RunLevelList), -1);
  EXPECT_TRUE(p.program.selection.level_tagged[2]);
  EXPECT_EQ(p.program.selection.levels_tagged, 1);
}

// GoogleTest builds a new fixture for each test, so tags and table changes do not carry over. No
// levels are loaded, as these tests use only the protocol table.
class ProtocolListTest : public ::testing::Test {
 protected:
  SelectionProgram p;
};

TEST_F(ProtocolListTest, FirstScreenWithUnknownTagged) {
  EXPECT_EQ(p.Run(RunProtocolList), -2);
  EXPECT_EQ(ColumnOf(p.Row(8), "Please tag protocols to modify"), 25);
  EXPECT_EQ(p.Text(10, 28, 51), "\xC9" + std::string(22, '\xCD') + "\xBB");
  EXPECT_EQ(p.Text(22, 2, 78),
            "  Arrows, PgUp, PgDn = Scroll        [SPACE] = toggle        [ENTER] = done  ");
  // UNKNOWN is tagged before any key is typed, so pressing Enter at once would already count as a
  // choice.
  EXPECT_EQ(ProtocolRow(p, 1), " (" + kDiamond + ")  ?  UNKNOWN      ");
  EXPECT_EQ(ProtocolRow(p, 2), " ( )  S  No default   ");
  EXPECT_EQ(ProtocolRow(p, 8), " ( )  F  Xmodem1K/G   ");
  EXPECT_EQ(p.Attribute(11, 29), 0x70);
  EXPECT_EQ(p.Attribute(12, 50), 0x1E);
  // The first window paints entries 0 to 7, and the index is left at the last of them.
  EXPECT_EQ(p.program.failure.element_index, 7);
  EXPECT_EQ(p.machine.cursor().row, 24);
  EXPECT_EQ(p.machine.cursor().column, 79);
}

TEST_F(ProtocolListTest, EndOnABoardWithoutExternalProtocols) {
  // Set before Run, as it bounds the scrolling: with entries 0 to 10, End shows 3 to 10, so
  // Xmodem/CRC stands on row 1 and Ascii on row 8.
  p.program.run.last_protocol = 10;
  p.host.Type(key::kEnd);
  EXPECT_EQ(p.Run(RunProtocolList), -2);
  EXPECT_EQ(Trimmed(ProtocolRow(p, 8)), "( )  A  Ascii");
  EXPECT_EQ(p.Attribute(18, 29), 0x70);
  EXPECT_EQ(Trimmed(ProtocolRow(p, 1)), "( )  C  Xmodem/CRC");
  EXPECT_EQ(p.program.failure.element_index, 10);
}

TEST_F(ProtocolListTest, UntaggingEverythingEndsTheRun) {
  p.program.run.last_protocol = 10;
  // The highlight starts on UNKNOWN, the only entry tagged, so a single Space leaves nothing
  // chosen.
  p.host.Type(key::kSpace);
  p.host.Type(key::kEnter);
  EXPECT_EQ(p.Run(RunProtocolList), 0);
  EXPECT_EQ(Trimmed(p.Row(12)), "NO PROTOCOLS CHOSEN - EXITING WITH NO CHANGES");
}

TEST_F(ProtocolListTest, SpaceOnAnUnassignedSlotChangesNothing) {
  auto& table = p.program.run.protocol_table;
  // A blank letter is what marks a slot as unassigned; Space must then leave the tag alone
  // although the highlight can rest on the slot.
  for (int i = 11; i <= 20; ++i) table[static_cast<std::size_t>(i)].letter = " ";
  p.host.Type(key::kEnd);
  p.host.Type(key::kSpace);
  EXPECT_EQ(p.Run(RunProtocolList), -2);
  EXPECT_FALSE(table[20].tagged);
  EXPECT_EQ(p.program.failure.element_index, 20);
  EXPECT_EQ(ProtocolRow(p, 8), " ( )                  ");
}

TEST_F(ProtocolListTest, TagsAreKeptAndKeysTypedAheadAreDropped) {
  p.host.Type(key::kDown);
  // Had this Space been kept, it would have tagged entry 1, where the first Down stopped; the
  // Space typed later tags entry 2.
  p.host.TypeAhead(key::kSpace);  // dropped before the next wait
  p.host.Type(key::kDown);
  p.host.Type(key::kSpace);
  p.host.Type(key::kEnter);
  EXPECT_EQ(p.Run(RunProtocolList), -1);
  const auto& table = p.program.run.protocol_table;
  // Entry 0 keeps the tag it started with, since moving away from an entry does not change it.
  EXPECT_TRUE(table[0].tagged);
  EXPECT_FALSE(table[1].tagged);
  EXPECT_TRUE(table[2].tagged);
}

}  // namespace
}  // namespace veltra
