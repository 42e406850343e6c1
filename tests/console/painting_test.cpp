/*
 * Checks the colour mapping and the screen painting against a scripted machine whose characters,
 * attributes and cursor can be read back. A logical colour pair goes through SetColours, which
 * must leave the mapped pair in the screen state and the matching attribute byte on the console.
 * The painting routines then work from the cursor row, the title lines and the current colours, so
 * a test sets these up before it paints. Rows and columns count from 1.
 */
#include <gtest/gtest.h>

#include "console/painting.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra {
namespace {

using testkit::ColumnOf;
using testkit::ScriptedProgram;

struct ColourCase {
  bool colour_display;
  ColourPair logical;
  ColourPair mapped;
  int attribute;
};

TEST(ColourScheme, LogicalPairsMapOntoTheDisplay) {
  // On a colour display 7, 11 and 15 on black move to a blue background, while pairs on another
  // background pass unchanged. Adding 16 to the foreground means blinking and survives the
  // mapping: 31 is 15 + 16 and becomes 30, just as 15 becomes 14. Without colour, 20 on 2 becomes
  // 31 on 0, bright and still blinking.
  const ColourCase cases[] = {
      {true, {7, 0}, {11, 1}, 0x1B},   {true, {11, 0}, {11, 1}, 0x1B},
      {true, {15, 0}, {14, 1}, 0x1E},  {true, {0, 7}, {0, 7}, 0x70},
      {true, {31, 0}, {30, 1}, 0x9E},  {true, {14, 1}, {14, 1}, 0x1E},
      {true, {3, 4}, {3, 4}, 0x43},    {false, {7, 0}, {7, 0}, 0x07},
      {false, {11, 0}, {15, 0}, 0x0F}, {false, {15, 0}, {15, 0}, 0x0F},
      {false, {0, 7}, {0, 7}, 0x70},   {false, {3, 7}, {0, 7}, 0x70},
      {false, {20, 2}, {31, 0}, 0x8F}, {false, {9, 6}, {15, 0}, 0x0F},
  };
  for (const ColourCase& c : cases) {
    // The kind of display is given when the program is built, so each case needs its own.
    ScriptedProgram scripted(c.colour_display);
    SetColours(scripted.program.console, scripted.program.screen, c.logical);
    const ConsoleState& screen = scripted.program.screen;
    EXPECT_EQ(screen.fore_colour, c.mapped.fore) << c.logical.fore << " on " << c.logical.back;
    EXPECT_EQ(screen.back_colour, c.mapped.back) << c.logical.fore << " on " << c.logical.back;
    // The attribute is held by both the screen state and the console, and SetColours has to keep
    // the two equal.
    EXPECT_EQ(screen.current_attribute, c.attribute);
    EXPECT_EQ(scripted.program.console.attribute(), c.attribute);
  }
}

TEST(ColourScheme, TextAttribute) {
  // The background sits in the high half of the byte and a foreground of 16 or more sets the top
  // bit: 30 on 1 is 0x80 + 0x10 + 14 = 0x9E.
  const std::tuple<int, int, int> cases[] = {{14, 1, 0x1E}, {0, 7, 0x70},  {30, 1, 0x9E},
                                             {11, 1, 0x1B}, {16, 0, 0x80}, {15, 7, 0x7F}};
  for (const auto& [fore, back, attribute] : cases) {
    EXPECT_EQ(TextAttribute(fore, back), attribute) << fore << " on " << back;
  }
}

TEST(ScreenPainting, PrintCentredPlacesTextAroundColumnForty) {
  // The start column is 40 less half the length, rounded down: 11 characters give 40 - 5 = 35, and
  // 76 give 40 - 38 = 2.
  const std::pair<std::string, int> cases[] = {
      {" by Orvelle", 35},
      {" VELTRA version 1.00, for Wildcat 3.x BBS user files ", 14},
      {std::string(76, 'x'), 2},
      {"ab", 39},
  };
  for (const auto& [text, column] : cases) {
    ScriptedProgram scripted;
    // Just the row of the cursor matters here; the column is worked out from the text.
    scripted.program.console.Locate(12, 1);
    PrintCentred(scripted.program.console, text);
    EXPECT_EQ(ColumnOf(scripted.Row(12), text), column) << text;
    EXPECT_EQ(scripted.machine.cursor().column, column + static_cast<int>(text.size()));
  }
  ScriptedProgram scripted;
  scripted.program.console.Locate(12, 5);
  // Eighty characters are cut to 76, which fill columns 2 to 77 and leave column 78 blank.
  PrintCentred(scripted.program.console, std::string(70, 'a') + std::string(10, 'b'));
  EXPECT_EQ(scripted.Text(12, 2, 77), std::string(70, 'a') + std::string(6, 'b'));
  EXPECT_EQ(scripted.machine.CharacterAt(12, 78), ' ');
  scripted.program.console.Locate(14, 5);
  PrintCentred(scripted.program.console, "");
  // An empty text still moves the cursor, to 40 - 0, but writes nothing.
  EXPECT_EQ(scripted.machine.cursor().column, 40);
  EXPECT_EQ(scripted.Row(14), std::string(80, ' '));
}

TEST(ScreenPainting, SeparatorFollowsTheLastTitleLine) {
  ScriptedProgram one;
  one.program.screen.title_lines = {"only", "", ""};
  PaintTitleBox(one.program.console, one.program.screen);
  // With one title line the separator falls on row 3, where its ends are joints (0xCC, 0xB9) in
  // place of the plain side bar 0xBA.
  EXPECT_EQ(one.machine.CharacterAt(3, 1), 0xCC);
  EXPECT_EQ(one.machine.CharacterAt(3, 79), 0xB9);
  EXPECT_EQ(one.machine.CharacterAt(5, 1), 0xBA);

  ScriptedProgram none;
  PaintTitleBox(none.program.console, none.program.screen);
  // Without a title no separator is drawn, so each of these rows has plain bars and a blank
  // middle.
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(none.machine.CharacterAt(row, 1), 0xBA);
    EXPECT_EQ(none.machine.CharacterAt(row, 79), 0xBA);
    EXPECT_EQ(none.machine.CharacterAt(row, 40), ' ');
  }
  EXPECT_EQ(none.program.screen.fore_colour, 11);
  EXPECT_EQ(none.program.screen.back_colour, 1);
}

TEST(ScreenPainting, ClearRowsKeepsTheSideBars) {
  ScriptedProgram scripted;
  PaintTitleBox(scripted.program.console, scripted.program.screen);
  scripted.program.console.Locate(21, 2);
  scripted.program.console.Write(std::string(77, 'x'));
  auto before = scripted.machine.video();
  // A first row beyond the last is an empty range and must change nothing.
  ClearRows(scripted.program.console, 24, 23);
  EXPECT_EQ(scripted.machine.video(), before);
  // The colours change after the box is painted, so the cleared cells (0x70) can be told from the
  // bars, which keep 0x1B.
  SetColours(scripted.program.console, scripted.program.screen, kReverseText);
  ClearRows(scripted.program.console, 20, 21);
  EXPECT_EQ(scripted.Row(21), "\xBA" + std::string(77, ' ') + "\xBA ");
  EXPECT_EQ(scripted.Attribute(21, 2), 0x70);
  EXPECT_EQ(scripted.Attribute(21, 78), 0x70);
  EXPECT_EQ(scripted.Attribute(21, 79), 0x1B);
}

}  // namespace
}  // namespace veltra
