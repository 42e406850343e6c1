/*
 * Checks what the program sets up before it reads any board: the protocol table filled by StartUp,
 * and the framed title screen with its DOS version line drawn by OpenTitleScreen. Each test drives
 * a ScriptedProgram of its own and reads the result from the scripted machine's screen or from the
 * program's run record.
 */
#include <gtest/gtest.h>

#include "app/main_sequence.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra {
namespace {

using testkit::ColumnOf;
using testkit::ScriptedProgram;

TEST(StartUp, ProtocolTableHoldsTheBuiltInProtocolsWithUnknownTagged) {
  ScriptedProgram scripted;
  StartUp(scripted.program);
  const auto& table = scripted.program.run.protocol_table;
  const char* names[] = {"UNKNOWN",   "No default", "Xmodem", "Xmodem/CRC", "Ymodem", "Ymodem/G",
                         "Xmodem/1K", "Xmodem1K/G", "Kermit", "Zmodem",     "Ascii"};
  std::string letters;
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(table[i].name, names[i]);
    // Joined in table order, the letters line up with the names by index: K at 8 belongs to
    // Kermit.
    letters += table[i].letter;
    EXPECT_EQ(table[i].tagged, i == 0);
  }
  EXPECT_EQ(letters, "?SXCYGOFKZA");
  // The table's length counts the free entries too: 11 to 20 are blank, yet last_protocol is 20.
  for (int i = 11; i <= 20; ++i) {
    EXPECT_TRUE(table[i].name.empty() && table[i].letter.empty() && !table[i].tagged);
  }
  EXPECT_EQ(scripted.program.run.last_protocol, 20);
}

void ExpectTitleScreen(ScriptedProgram& scripted, int attribute) {
  const auto& machine = scripted.machine;
  // The frame is 79 columns wide, two corners and 77 between them; column 80 stays blank.
  EXPECT_EQ(scripted.Row(1), "\xC9" + std::string(77, '\xCD') + "\xBB ");
  EXPECT_EQ(scripted.Row(25), "\xC8" + std::string(77, '\xCD') + "\xBC ");
  EXPECT_EQ(scripted.Row(5), "\xCC" + std::string(77, '\xCD') + "\xB9 ");
  for (int row : {2, 3, 4, 6, 12, 24}) {
    EXPECT_EQ(machine.CharacterAt(row, 1), 0xBA) << row;
    EXPECT_EQ(machine.CharacterAt(row, 79), 0xBA) << row;
  }
  EXPECT_EQ(ColumnOf(scripted.Row(2), BannerLines()[0]), 14);
  EXPECT_EQ(ColumnOf(scripted.Row(3), BannerLines()[1]), 40 - 48 / 2);
  EXPECT_EQ(ColumnOf(scripted.Row(4), BannerLines()[2]), 35);
  EXPECT_EQ(scripted.Row(12), "\xBA" + std::string(77, ' ') + "\xBA ");
  // The colour must cover all 80 columns, the blank last one included. ASSERT leaves this helper
  // at the first wrong cell instead of reporting up to 2000 of them.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(machine.AttributeAt(row, column), attribute) << row << "," << column;
    }
  }
}

TEST(StartUp, TitleScreenOnAColourDisplay) {
  ScriptedProgram scripted(true);
  OpenTitleScreen(scripted.program);
  ExpectTitleScreen(scripted, 0x1B);
}

TEST(StartUp, TitleScreenOnAMonochromeDisplay) {
  ScriptedProgram scripted(false);
  OpenTitleScreen(scripted.program);
  ExpectTitleScreen(scripted, 0x07);
}

TEST(StartUp, DosVersionLine) {
  // The version is the major number times 100 plus the minor: 330 is 3.30. The pair 300 and 299
  // pins the limit for dos3_or_later.
  const std::tuple<int, const char*, bool> cases[] = {
      {500, "DOS Version 5.00 detected.", true},  {330, "DOS Version 3.30 detected.", true},
      {300, "DOS Version 3.00 detected.", true},  {299, "DOS Version 2.99 detected.", false},
      {211, "DOS Version 2.11 detected.", false},
  };
  for (const auto& [version, line, dos3] : cases) {
    ScriptedProgram scripted;
    // Must come before OpenTitleScreen, which asks for the version, shows it and records it.
    scripted.stub_dos.set_version(version);
    OpenTitleScreen(scripted.program);
    EXPECT_EQ(scripted.Text(23, 28, 53), line);
    // The line fills 26 columns, 28 to 53; blanks on both sides show that nothing longer was
    // written.
    EXPECT_EQ(scripted.machine.CharacterAt(23, 27), ' ');
    EXPECT_EQ(scripted.machine.CharacterAt(23, 54), ' ');
    EXPECT_EQ(scripted.program.run.host_dos_version, version);
    EXPECT_EQ(scripted.program.run.dos3_or_later, dos3) << version;
  }
}

TEST(StartUp, ADosVersionOfTenOrMoreKeepsAllItsDigits) {
  ScriptedProgram scripted;
  scripted.stub_dos.set_version(1000);
  OpenTitleScreen(scripted.program);
  // The extra digit moves the end to column 54, while the start stays at 28.
  EXPECT_EQ(scripted.Text(23, 28, 54), "DOS Version 10.00 detected.");
}

}  // namespace
}  // namespace veltra
