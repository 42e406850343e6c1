/*
 * Runs the replacement menu against a scripted screen and keyboard and checks what is painted,
 * which letters it accepts and which protocol it picks. A test first sets the board's version and
 * protocol table with MakeOldBoard or MakeNewBoard, then queues its keys, then calls Run. The
 * result tells how the menu ended: -1 with a choice made, 0 cancelled, -2 still waiting when the
 * keys ran out. The last leaves the menu on the screen, which is how its layout is read.
 */
#include <gtest/gtest.h>

#include "choosing/menu_letters.hpp"
#include "choosing/replacement_menu.hpp"
#include "platform/pc_keys.hpp"
#include "selection_fixture.hpp"

namespace veltra {
namespace {

namespace key = platform::pc_key;
using testkit::ColumnOf;
using testkit::SelectionProgram;
using testkit::Trimmed;

// The version as text, the version as a number and the last table index are set together, since
// they describe one board; index 10 leaves out the external slots 11 to 20.
void MakeOldBoard(SelectionProgram& p) {
  p.program.run.board_version_text = "3.00";
  p.program.run.board_version = 300;
  p.program.run.last_protocol = 10;
}

// A 3.50 board with the given external protocols; the other slots unassigned.
void MakeNewBoard(SelectionProgram& p, std::vector<std::pair<std::string, std::string>> external) {
  RunState& run = p.program.run;
  run.board_version_text = "3.50";
  run.board_version = 350;
  run.last_protocol = 20;
  // All ten slots are emptied first, so that those without an entry in the argument count as
  // unassigned whatever start-up put there.
  for (int i = 11; i <= 20; ++i) run.protocol_table[static_cast<std::size_t>(i)] = {"", " ", false};
  for (std::size_t k = 0; k < external.size(); ++k) {
    // The first pair goes to slot 11, so at most ten pairs fit.
    run.protocol_table[11 + k].name = external[k].first;
    run.protocol_table[11 + k].letter = external[k].second;
  }
}

TEST(ReplacementMenu, OldBoardOffersTheBuiltInProtocols) {
  SelectionProgram waiting;
  MakeOldBoard(waiting);
  EXPECT_EQ(waiting.Run(ChooseReplacement), -2);
  EXPECT_EQ(Trimmed(waiting.Row(8)),
            "Wildcat! version 3.00 -- External Protocols are NOT allowed.");
  EXPECT_EQ(waiting.Text(10, 8, 37), "Choose a replacement protocol:");
  EXPECT_EQ(waiting.Attribute(10, 8), 0x1F);
  const char* left[] = {"[S] - No default", "[C] - Xmodem/CRC", "[G] - Ymodem/G",
                        "[F] - Xmodem1K/G", "[Z] - Zmodem"};
  const char* right[] = {"[X] - Xmodem", "[Y] - Ymodem", "[O] - Xmodem/1K", "[K] - Kermit",
                         "[A] - Ascii"};
  // Entries run across and then down, S X, C Y, G O, F K, Z A, which is also the order of the
  // accepted letters.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(ColumnOf(waiting.Row(12 + k), left[k]), 15);
    EXPECT_EQ(ColumnOf(waiting.Row(12 + k), right[k]), 45);
  }
  // Row 17 is where the first two external protocols would stand.
  EXPECT_EQ(Trimmed(waiting.Row(17)), "");
  EXPECT_EQ(waiting.Attribute(12, 15), 0x1E);
  EXPECT_EQ(waiting.Text(23, 8, 42), "Your selection, ([ESC] to cancel): ");
  EXPECT_EQ(waiting.program.screen.accepted_letters, "SXCYGOFKZA");
  EXPECT_TRUE(waiting.machine.cursor().visible);
}

// The letters the menu's prompt accepts are those a batch run's --to accepts, and a letter
// chooses the same entry in both: the lowest that shows it.
TEST(ReplacementMenu, OffersWhatBatchModeOffersByTheSameRule) {
  SelectionProgram waiting;
  // Slots 11 to 15. Z repeats a built-in letter and stays in the accepted string a second time,
  // the lower-case "a" is left out, and Q is offered although its name is empty.
  MakeNewBoard(waiting, {{"ZedZap", "Z"}, {"Query", "?"}, {"Lower", "a"}, {"", "Q"}, {"HS", "H"}});
  EXPECT_EQ(waiting.Run(ChooseReplacement), -2);
  // Copied once the menu has run, so the batch functions see the table as the menu left it, with
  // the lower-case letter blanked.
  RunState copy = waiting.program.run;
  EXPECT_EQ(OfferedLetters(copy), waiting.program.screen.accepted_letters);
  EXPECT_EQ(waiting.program.screen.accepted_letters, "SXCYGOFKZAZ?QH");
  // Zmodem at 9 comes before ZedZap at 11. A letter that no entry shows gives 0, as "W" does
  // below.
  EXPECT_EQ(MenuChoice(copy, "Z"), 9);
  EXPECT_EQ(MenuChoice(copy, "?"), 12);
  EXPECT_EQ(MenuChoice(copy, "W"), 0);
}

TEST(ReplacementMenu, ALetterPicksItsProtocolAndIsEchoedInCapitals) {
  SelectionProgram p;
  MakeOldBoard(p);
  // This board does not offer Q, so the prompt passes over it and takes the z.
  p.host.TypeText("qz");
  EXPECT_EQ(p.Run(ChooseReplacement), -1);
  EXPECT_EQ(p.program.selection.replacement_index, 9);
  EXPECT_EQ(p.program.screen.key_pressed, "Z");
  EXPECT_EQ(Trimmed(p.Row(12)), "");
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(Trimmed(p.Row(row)), "") << row;
}

TEST(ReplacementMenu, NewBoardWithTwoExternalProtocols) {
  SelectionProgram p;
  MakeNewBoard(p, {{"HS/Link", "H"}, {"Puma", "P"}});
  EXPECT_EQ(p.Run(ChooseReplacement), -2);
  EXPECT_EQ(Trimmed(p.Row(8)), "Wildcat! version 3.50 -- External Protocols are allowed.");
  EXPECT_EQ(ColumnOf(p.Row(17), "[H] - HS/Link"), 15);
  EXPECT_EQ(ColumnOf(p.Row(17), "[P] - Puma"), 45);
  // Rows 18 to 21 show slots 13 to 20, two to a row; they are painted, but add nothing to the
  // accepted letters.
  for (int row = 18; row <= 21; ++row) {
    EXPECT_EQ(p.Text(row, 15, 32), "[ ] - (UNASSIGNED)") << row;
    EXPECT_EQ(p.Text(row, 45, 62), "[ ] - (UNASSIGNED)") << row;
  }
  EXPECT_EQ(p.program.screen.accepted_letters, "SXCYGOFKZAHP");
}

// The replacement is an index into the protocol table, with 11 the first external slot. The typed
// text may begin with letters the menu has to ignore.
struct ChoiceCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> external;
  const char* typed;
  int replacement;
};

TEST(ReplacementMenu, LetterRules) {
  // In "mp" the m is passed over although slot 11 carries it, because only its capital could
  // match, and the p then picks slot 12.
  const ChoiceCase cases[] = {
      {"external protocol by its letter", {{"HS/Link", "H"}}, "h", 11},
      {"question mark offered by an external protocol", {{"Odd", "?"}}, "?", 11},
      {"question mark not offered: ignored", {{"HS/Link", "H"}}, "?h", 11},
      {"a built-in letter wins", {{"Zap", "Z"}, {"Puma", "P"}}, "z", 9},
      {"lower-case letter cannot be chosen", {{"Lower", "m"}, {"Puma", "P"}}, "mp", 12},
      {"a digit", {{"Digit", "7"}}, "7", 11},
  };
  for (const ChoiceCase& c : cases) {
    SelectionProgram p;
    MakeNewBoard(p, c.external);
    p.host.TypeText(c.typed);
    EXPECT_EQ(p.Run(ChooseReplacement), -1) << c.what;
    EXPECT_EQ(p.program.selection.replacement_index, c.replacement) << c.what;
  }
}

TEST(ReplacementMenu, AnOutOfRangeLetterShowsAsUnassigned) {
  SelectionProgram p;
  MakeNewBoard(p, {{"Lower", "m"}});
  EXPECT_EQ(p.Run(ChooseReplacement), -2);
  EXPECT_EQ(p.Text(17, 15, 32), "[ ] - (UNASSIGNED)");
  // The letter is blanked in the table itself and not just on the screen, so later readers find
  // the slot unassigned too.
  EXPECT_EQ(p.program.run.protocol_table[11].letter, " ");
}

TEST(ReplacementMenu, EscapeCancelsTheRun) {
  SelectionProgram p;
  MakeOldBoard(p);
  // Puts text on row 6 so that its clearing can be seen; the menu's own rows start lower.
  p.program.console.Locate(6, 30);
  p.program.console.Write("BOARD NAME");
  p.host.Type(key::kEscape);
  EXPECT_EQ(p.Run(ChooseReplacement), 0);
  EXPECT_EQ(Trimmed(p.Row(6)), "");
  EXPECT_EQ(ColumnOf(p.Row(12), "Operation cancelled at SysOp's request"), 21);
  EXPECT_EQ(p.Attribute(12, 21), 0x1E);
  // The message is held for about two seconds before the run ends.
  EXPECT_NEAR(p.host.elapsed(), 2.0, 0.15);
}

}  // namespace
}  // namespace veltra
