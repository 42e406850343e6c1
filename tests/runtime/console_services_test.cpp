/*
 * Checks the number and text helpers as plain functions, then the console and the direct video
 * writes against a simulated machine. Console calls change the machine's cursor and video memory,
 * and the tests read both back through the machine. Rows and columns count from 1, and a cell is
 * two bytes, the character and then its attribute. Console values out of range end in a thrown
 * AbruptEnd, while direct writes that fall outside video memory are dropped without an error.
 */
#include <gtest/gtest.h>

#include "platform/failure.hpp"
#include "runtime/console_services.hpp"
#include "runtime/text_services.hpp"
#include "runtime/video.hpp"
#include "testkit/scripted.hpp"

namespace veltra {
namespace {

using platform::AbruptEnd;
using platform::Machine;
using platform::ScreenText;
using platform::ScriptedHost;

struct NumberCase {
  double value;
  const char* fixed;
  int rounded;
};

TEST(TextServices, NumberFormsAndRounding) {
  // Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. The last value
  // lies just under 349 and must print as 349.00, so the decimals are rounded, not cut.
  const NumberCase cases[] = {
      {3.3, "3.30", 3},    {5.0, "5.00", 5},
      {2.11, "2.11", 2},   {0.5, "0.50", 0},
      {1.5, "1.50", 2},    {2.5, "2.50", 2},
      {-2.5, "-2.50", -2}, {6.22, "6.22", 6},
      {10.0, "10.00", 10}, {348.99999999999994, "349.00", 349},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FixedTwoDecimals(c.value), c.fixed) << c.value;
    EXPECT_EQ(RoundToInteger(c.value), c.rounded) << c.value;
  }
  // NumberText keeps a place for the sign, blank when the number is not negative; PlainNumberText
  // leaves that place out.
  EXPECT_EQ(NumberText(9), " 9");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-3), "-3");
  EXPECT_EQ(PlainNumberText(258), "258");
}

// The range is judged after rounding: 32767.4 becomes 32767 and fits, 32767.5 would become 32768
// and does not.
TEST(TextServices, RoundingOutsideTheIntegerRangeIsAnOverflow) {
  EXPECT_EQ(RoundToInteger(32767.4), 32767);
  EXPECT_EQ(RoundToInteger(-32768.0), -32768);
  // Caught by hand because EXPECT_THROW checks the type alone, and here the cause and the number
  // matter too.
  try {
    RoundToInteger(32767.5);
    FAIL() << "no overflow";
  } catch (const AbruptEnd& failure) {
    EXPECT_EQ(failure.cause, AbruptEnd::Cause::kPlatformFailure);
    EXPECT_EQ(failure.number, platform::kOverflow);
  }
  EXPECT_THROW(RoundToInteger(40000.0), AbruptEnd);
  EXPECT_THROW(RoundToLong(3e9), AbruptEnd);
}

// Reading skips leading blanks and stops at the first character that cannot continue the number,
// such as the second point in 3.5.1. An E without digits after it is no exponent, so 7E is 7; text
// with no number in front gives 0, not an error.
TEST(TextServices, TextToNumberTakesTheLeadingNumericPart) {
  const std::pair<const char*, double> cases[] = {
      {"3.5", 3.5}, {"3.50", 3.5},  {"3.49", 3.49}, {"abc", 0},  {"", 0},      {"  4.1x", 4.1},
      {"400", 400}, {"3.5.1", 3.5}, {"-2", -2},     {".5", 0.5}, {"1E2", 100}, {"7E", 7},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(TextToNumber(text), value) << text;
}

TEST(TextServices, TextHelpers) {
  EXPECT_EQ(StripTrailingBlanks("Normal    "), "Normal");
  EXPECT_EQ(StripTrailingBlanks(" a "), " a");
  EXPECT_EQ(RightPart("   123", 4), " 123");
  EXPECT_EQ(RightPart("12", 4), "12");
  EXPECT_EQ(PadOrCut("abc", 5), "abc  ");
  EXPECT_EQ(PadOrCut("abcdef", 4), "abcd");
}

class ConsoleTest : public ::testing::Test {
 protected:
  // The order of these members matters: the machine is built on the host and the console on the
  // machine.
  ScriptedHost host;
  Machine machine{host};
  Console console{machine};
};

TEST_F(ConsoleTest, WriteUsesTheCurrentColoursAndMovesTheCursor) {
  console.SetTextColours(14, 1);
  console.Locate(5, 10);
  console.Write("abc");
  EXPECT_EQ(ScreenText(machine, 5, 10, 12), "abc");
  // The background is the high four bits and the foreground the low four: 14 on 1 is 0x1E.
  EXPECT_EQ(machine.AttributeAt(5, 11), 0x1E);
  EXPECT_EQ(machine.cursor().row, 5);
  EXPECT_EQ(machine.cursor().column, 13);
  console.Write("", true);
  EXPECT_EQ(machine.cursor().row, 6);
  EXPECT_EQ(machine.cursor().column, 1);
  // Foreground 20 is 16 + 4: the 16 turns into the blink bit 0x80, the 4 stays, and background 2
  // adds 0x20.
  console.SetTextColours(20, 2);
  EXPECT_EQ(console.attribute(), 0xA4);  // blinking red on green
}

TEST_F(ConsoleTest, ALineBreakOnTheLastRowsDoesNotScroll) {
  console.Locate(24, 5);
  console.Write("x");
  console.Locate(23, 79);
  console.Write("", true);
  EXPECT_EQ(machine.cursor().row, 24);
  EXPECT_EQ(machine.cursor().column, 1);
  console.Locate(25, 1);
  console.Write("y", true);
  // A line break on row 25 has no row to go to, so the cursor stays there and the x on row 24 is
  // not moved up.
  EXPECT_EQ(machine.cursor().row, 25);
  EXPECT_EQ(ScreenText(machine, 24, 5, 5), "x");
  EXPECT_EQ(ScreenText(machine, 25, 1, 1), "y");
}

TEST_F(ConsoleTest, ClearTakesTheBackgroundAndHomesTheCursor) {
  console.SetTextColours(11, 1);
  console.Locate(9, 9);
  console.Clear();
  EXPECT_EQ(machine.AttributeAt(25, 80), 0x1B);
  EXPECT_EQ(machine.CharacterAt(12, 40), ' ');
  EXPECT_EQ(machine.cursor().row, 1);
  EXPECT_EQ(machine.cursor().column, 1);
}

TEST_F(ConsoleTest, ValuesOutOfRangeAreIllegalFunctionCalls) {
  EXPECT_THROW(console.Locate(26, std::nullopt), AbruptEnd);
  EXPECT_THROW(console.Locate(0, 1), AbruptEnd);
  EXPECT_THROW(console.Locate(std::nullopt, 81), AbruptEnd);
  EXPECT_THROW(console.SetTextColours(32, 0), AbruptEnd);
  EXPECT_THROW(console.SetTextColours(7, 8), AbruptEnd);
  EXPECT_THROW(console.SetTextColours(-1, 0), AbruptEnd);
  // A coordinate given as nullopt is not range-checked as a number, so the row can be set alone.
  console.Locate(3, std::nullopt);
  EXPECT_EQ(machine.cursor().row, 3);
}

TEST_F(ConsoleTest, DirectVideoWrites) {
  WriteCells(machine, "A", 0, 1, 1, 0x170);  // only the low byte of the attribute counts
  EXPECT_EQ(machine.video()[0], 'A');
  EXPECT_EQ(machine.video()[1], 0x70);
  WriteCells(machine, "Z", 0, 25, 80, 0x1E);
  EXPECT_EQ(machine.video()[3998], 'Z');
  EXPECT_EQ(machine.video()[3999], 0x1E);

  WriteCells(machine, "0123456789", 0, 3, 75, 0x4F);
  EXPECT_EQ(ScreenText(machine, 3, 75, 80), "012345");
  EXPECT_EQ(ScreenText(machine, 4, 1, 4), "6789");
  EXPECT_EQ(machine.AttributeAt(4, 4), 0x4F);
  EXPECT_EQ(machine.AttributeAt(4, 5), 0x07);

  auto before = machine.video();
  // Page 4 would start at 4 * 4096 = 16384, which is just past the last byte, so nothing of the
  // text lands.
  WriteCells(machine, "page four", 4, 1, 1, 0x1E);
  WriteCells(machine, "", 0, 1, 1, 0x1E);
  WriteChars(machine, "", 0, 1, 1);
  EXPECT_EQ(machine.video(), before);

  WriteChars(machine, "keep", 0, 3, 77);  // over cells of two colours
  EXPECT_EQ(ScreenText(machine, 3, 77, 80), "keep");
  EXPECT_EQ(machine.AttributeAt(3, 77), 0x4F);
  EXPECT_EQ(machine.AttributeAt(3, 1), 0x07);
  WriteCells(machine, "p1", 1, 1, 1, 0x1E);
  EXPECT_EQ(machine.CharacterAt(1, 1, 1), 'p');
  EXPECT_EQ(machine.CharacterAt(1, 1, 0), 'A');
}

// A text that starts before video memory or runs past its end keeps the characters that fall
// inside it, and changes no byte outside.
TEST_F(ConsoleTest, DirectVideoWritesAreCutToVideoMemory) {
  WriteCells(machine, "abc", 0, 1, 0, 0x1E);  // column 0: the first character lies before it
  EXPECT_EQ(ScreenText(machine, 1, 1, 2), "bc");
  EXPECT_EQ(machine.AttributeAt(1, 1), 0x1E);
  WriteChars(machine, "0123456789", 0, -1, 1);  // rows -1 and 0: all of it before
  EXPECT_EQ(ScreenText(machine, 1, 1, 2), "bc");

  auto& video = machine.video();
  const std::size_t end = video.size();
  // Page 3, row 25, 45 columns past the last: the cells 16376 to 16382, then the end.
  WriteCells(machine, "0123456789", 3, 25, 80 + 45, 0x4F);
  // The text starts at 3 * 4096 + (24 * 80 + 124) * 2 = 16376, 8 bytes before the end, so four of
  // its ten characters fit.
  EXPECT_EQ(video[end - 8], '0');
  EXPECT_EQ(video[end - 2], '3');
  EXPECT_EQ(video[end - 1], 0x4F);
  auto before = video;
  WriteCells(machine, "far", 3, 27, 1, 0x1E);  // past the last byte of page 3
  WriteChars(machine, "far", 0, 200, 1);
  EXPECT_EQ(video, before);
}

}  // namespace
}  // namespace veltra
