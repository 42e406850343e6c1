/*
 * Checks how machine state becomes terminal output, either byte for byte or by feeding the bytes
 * to a simulated terminal and comparing the result. Tests write characters and attributes into the
 * machine's video memory, Frame turns that state into a string, and VirtualScreen plays the
 * receiving side. A TerminalScreen remembers what it has already sent, so the order of Frame calls
 * matters and a frame only makes sense to a terminal that was fed the ones before it. The last
 * test breaks that chain on purpose and uses Unsent to mend it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.hpp"
#include "platform/machine.hpp"
#include "platform/posix/terminal_output.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/scripted.hpp"

namespace veltra::platform {
namespace {

// Rows and columns count from 1 on page 0. A cell is two bytes, the character first and its
// attribute right after it.
void Put(Machine& machine, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  std::size_t offset = Machine::CellOffset(0, row, column);
  machine.video()[offset] = character;
  machine.video()[offset + 1] = attribute;
}

// The bytes a frame leaves once the renderer's own sequences (CSI ... letter) are taken out.
std::string WithoutSequences(const std::string& frame) {
  std::string text;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '\x1b' && i + 1 < frame.size() && frame[i + 1] == '[') {
      // Skips to the final letter, since parameters hold only digits, ';' and '?'. The loop's own
      // ++i then steps over that letter: in "\x1b[5;10HX" the scan stops on H and X is the next
      // byte kept.
      i += 2;
      while (i < frame.size() && !std::isalpha(static_cast<unsigned char>(frame[i]))) ++i;
      continue;
    }
    text += frame[i];
  }
  return text;
}

struct RendererTest : ::testing::Test {
  // The host comes first because members are built in declaration order and the machine is
  // constructed from it.
  ScriptedHost host;
  Machine machine{host};
  TerminalScreen screen{ColourOutput::kColour};
};

TEST_F(RendererTest, AfterTheFirstFrameOnlyChangedCellsAreSent) {
  std::string first = screen.Frame(machine);
  // The text is exactly 2000 spaces with no line breaks, so a stray newline or carriage return
  // would fail here too.
  EXPECT_EQ(WithoutSequences(first), std::string(80 * 25, ' '));
  EXPECT_EQ(screen.Frame(machine), "");

  Put(machine, 5, 10, 'X', 0x07);
  // No colour sequence is expected, because the pen is still at 0x07 from the first frame. The
  // write leaves the cursor at 5;11, so it has to be moved back to row 1, column 1 before it is
  // shown again.
  EXPECT_EQ(screen.Frame(machine), "\x1b[?25l\x1b[5;10HX\x1b[1H\x1b[?25h");

  // Neighbouring cells go out in one run, the pen chosen once for cells of one attribute.
  Put(machine, 7, 3, 'a', 0x1E);
  Put(machine, 7, 4, 'b', 0x1E);
  machine.cursor() = {7, 5, false};
  // After 'b' in column 4 the terminal's cursor already stands at 7;5, where the machine wants it,
  // and it is to stay hidden. So neither a closing move nor a show sequence follows.
  EXPECT_EQ(screen.Frame(machine), "\x1b[?25l\x1b[7;3H\x1b[0;93;44mab");

  // Writing the same cell again is no change.
  Put(machine, 7, 3, 'a', 0x1E);
  EXPECT_EQ(screen.Frame(machine), "");
}

TEST_F(RendererTest, ControlBytesOfTheBoardShowAsPcGlyphs) {
  // Holds a complete clear-screen sequence (27, '[', '2', 'J') as well as 0x9B, the one-byte form
  // of ESC [. Sent raw, these would drive the terminal instead of being shown.
  const std::uint8_t name[] = {4, 1, 27, '[', '2', 'J', 7, 8, 10, 13, 0x7F, 0x9B, 0};
  for (int i = 0; i < 13; ++i) Put(machine, 3, 2 + i, name[i], 0x07);
  std::string frame = screen.Frame(machine);
  for (unsigned char byte : WithoutSequences(frame)) {
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "raw byte " << int(byte);
  }
  testkit::VirtualScreen terminal(25, 80);
  terminal.Feed(frame);
  // The byte check above cannot see a raw ESC [2J, since WithoutSequences would strip it as if the
  // renderer had sent it. Reading the row back from the terminal does catch it.
  EXPECT_TRUE(terminal.RowText(3).starts_with(" ♦☺←[2J•◘◙♪⌂¢ ")) << terminal.RowText(3);
  EXPECT_EQ(terminal.RowText(1), std::string(80, ' '));
}

TEST(SelectAttribute, MapsThePcColoursAndBlink) {
  struct Case {
    std::uint8_t attribute;
    ColourOutput output;
    const char* sgr;
  };
  // The low four bits are the foreground, bits 4 to 6 the background and bit 7 blink. The PC
  // counts blue as 1 and red as 4, ANSI the other way round: 0x1B is bright cyan (3 becomes 6, so
  // 96) on blue (1 becomes 4, so 44). The leading 0 clears whatever the previous pen had set.
  const Case cases[] = {
      {0x1B, ColourOutput::kColour, "\x1b[0;96;44m"},  // light cyan on blue
      {0x1E, ColourOutput::kColour, "\x1b[0;93;44m"},  // yellow on blue
      {0x07, ColourOutput::kColour, "\x1b[0;37;40m"},
      {0x70, ColourOutput::kColour, "\x1b[0;30;47m"},
      {0x4C, ColourOutput::kColour, "\x1b[0;91;41m"},  // light red on red
      {0x62, ColourOutput::kColour, "\x1b[0;32;43m"},  // green on brown
      {0x9E, ColourOutput::kColour, "\x1b[0;93;44;5m"},
      {0x07, ColourOutput::kMonochrome, "\x1b[0m"},
      {0x0F, ColourOutput::kMonochrome, "\x1b[0;1m"},
      {0x70, ColourOutput::kMonochrome, "\x1b[0;7m"},
      {0x1E, ColourOutput::kMonochrome, "\x1b[0;1m"},  // list rows: bright, not reverse
      {0x17, ColourOutput::kMonochrome, "\x1b[0m"},
      {0x8F, ColourOutput::kMonochrome, "\x1b[0;1;5m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectAttribute(c.attribute, c.output), c.sgr) << "attribute " << int(c.attribute);
  }
}

// Whatever video memory holds, the terminal ends up showing it, frame after frame.
TEST_F(RendererTest, TheTerminalShowsVideoMemoryAfterEveryFrame) {
  testkit::VirtualScreen terminal(25, 80);
  std::mt19937 random(7);
  // A failed ASSERT returns from this lambda only, so the cursor checks are skipped but the
  // calling test goes on.
  auto expect_same = [&] {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        std::uint8_t character = machine.CharacterAt(row, column);
        std::uint8_t attribute = machine.AttributeAt(row, column);
        auto cell = terminal.Cell(row, column);
        ASSERT_EQ(cell.glyph, cp437::Utf8(character)) << row << "," << column;
        ASSERT_EQ(cell.foreground, attribute & 0x0F) << row << "," << column;
        // The mask keeps blink out of the background: 0x9E gives foreground 14, background 1 and
        // blink on.
        ASSERT_EQ(cell.background, (attribute >> 4) & 7) << row << "," << column;
        ASSERT_EQ(cell.blink, (attribute & 0x80) != 0) << row << "," << column;
      }
    }
    EXPECT_EQ(terminal.cursor_row(), machine.cursor().row);
    EXPECT_EQ(terminal.cursor_column(), machine.cursor().column);
    EXPECT_EQ(terminal.cursor_visible(), machine.cursor().visible);
  };
  // 4000 bytes are 80 x 25 cells of two bytes. The character is the cell number cut to a byte, so
  // all 256 values occur.
  for (std::size_t i = 0; i < 4000; i += 2) {
    machine.video()[i] = static_cast<std::uint8_t>(i / 2);
    machine.video()[i + 1] = static_cast<std::uint8_t>(random());
  }
  // The bottom right cell is where a terminal is most likely to wrap or scroll, so the first frame
  // leaves the cursor there.
  machine.cursor() = {25, 80, true};
  terminal.Feed(screen.Frame(machine));
  expect_same();
  for (int round = 0; round < 20; ++round) {
    for (int change = 0; change < 50; ++change) {
      // C++ does not fix the order in which these arguments are evaluated, so compilers may
      // produce different cells. The test does not mind, as it compares with video memory and not
      // with stored output.
      Put(machine, 1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80),
          static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()));
    }
    machine.cursor() = {1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80),
                        random() % 2 == 0};
    terminal.Feed(screen.Frame(machine));
    expect_same();
  }
}

TEST_F(RendererTest, A24RowTerminalGetsNothingOfRow25) {
  screen.SetVisibleArea(24, 80);
  Put(machine, 25, 1, 0xC8, 0x1B);
  machine.cursor() = {25, 10, true};
  testkit::VirtualScreen terminal(24, 80);
  terminal.Feed(screen.Frame(machine));
  // The machine's cursor is on row 25, which this terminal lacks: it ends on the last row with its
  // column kept.
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 10);
  EXPECT_EQ(terminal.RowText(24), std::string(80, ' '));  // nothing scrolled up
  Put(machine, 25, 2, 0xCD, 0x1B);
  EXPECT_EQ(screen.Frame(machine), "");
}

TEST_F(RendererTest, ForgettingTheTerminalRepaintsEveryCell) {
  screen.Frame(machine);
  screen.Forget();
  // Without Forget this second frame would be empty, as nothing has changed.
  EXPECT_EQ(WithoutSequences(screen.Frame(machine)), std::string(80 * 25, ' '));
}

}  // namespace
}  // namespace veltra::platform

namespace veltra::platform {
namespace {

::testing::AssertionResult SameScreens(const testkit::VirtualScreen& got,
                                       const testkit::VirtualScreen& wanted) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      testkit::ScreenCell a = got.Cell(row, column);
      testkit::ScreenCell b = wanted.Cell(row, column);
      // Bold and reverse are compared as well, so both terminals must have got the same rendition
      // and not just the same colours.
      if (a.glyph != b.glyph || a.foreground != b.foreground || a.background != b.background ||
          a.blink != b.blink || a.bold != b.bold || a.reverse != b.reverse) {
        return ::testing::AssertionFailure() << "cell " << row << "," << column << " shows "
                                             << a.glyph << " instead of " << b.glyph;
      }
    }
  }
  if (got.cursor_row() != wanted.cursor_row() || got.cursor_column() != wanted.cursor_column() ||
      got.cursor_visible() != wanted.cursor_visible()) {
    return ::testing::AssertionFailure() << "the cursor differs";
  }
  return ::testing::AssertionSuccess();
}

// A terminal that stops taking output in the middle of a frame: wherever the cut falls, the
// rest of the sequence it fell in and the next frame bring the terminal to what video memory
// holds, as if nothing had been cut.
TEST(CutFrames, WhereverTheTerminalStopsTheNextFrameCatchesUp) {
  for (Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    LineDrawing vt100_lines;
    // Unlike the CSI sequences, these switch character sets, so a cut can also fall inside a
    // switch or between entering and leaving line drawing.
    vt100_lines.enter = "\x1b(0";
    vt100_lines.leave = "\x1b(B";
    for (char letter : std::string("jklmnqtuvwx`a0")) vt100_lines.glyphs[letter] = letter;
    ScriptedHost host;
    Machine machine(host);
    std::mt19937 random(11);
    auto scribble = [&](int changes) {
      for (int change = 0; change < changes; ++change) {
        std::size_t offset = Machine::CellOffset(0, 1 + static_cast<int>(random() % 25),
                                                 1 + static_cast<int>(random() % 80));
        machine.video()[offset] = static_cast<std::uint8_t>(random());
        machine.video()[offset + 1] = static_cast<std::uint8_t>(random());
      }
      machine.cursor() = {1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80),
                          random() % 2 == 0};
    };
    scribble(400);
    // Three successive states are needed: first is shown whole, second is the frame that gets cut,
    // and machine, scribbled on once more, is the one that must catch up.
    Machine first = machine;
    scribble(40);
    Machine second = machine;
    scribble(40);

    TerminalScreen reference(ColourOutput::kColour, GlyphTable(charset, vt100_lines));
    testkit::VirtualScreen wanted(25, 80);
    for (const Machine* state : {&first, &second, &machine}) wanted.Feed(reference.Frame(*state));

    // Measures the second frame beforehand, so that the loop below can try each possible cut.
    TerminalScreen probe(ColourOutput::kColour, GlyphTable(charset, vt100_lines));
    probe.Frame(first);
    std::size_t cut_frame_size = probe.Frame(second).size();
    ASSERT_GT(cut_frame_size, 100u);
    // Both ends count: 0 means the terminal took nothing of the frame, the full size that it took
    // everything. Each cut starts with a new screen and terminal, so none inherits the state of
    // another.
    for (std::size_t taken = 0; taken <= cut_frame_size; ++taken) {
      TerminalScreen screen(ColourOutput::kColour, GlyphTable(charset, vt100_lines));
      testkit::VirtualScreen terminal(25, 80);
      terminal.Feed(screen.Frame(first));
      std::string cut = screen.Frame(second);
      terminal.Feed(std::string_view(cut).substr(0, taken));
      // Must come between the cut and the next frame. After a cut behind "\x1b[5;" the terminal
      // would read the next frame's first bytes as part of that sequence. This is also the one
      // call that tells the screen how much was taken; otherwise it would count the lost cells as
      // shown.
      terminal.Feed(screen.Unsent(cut, taken));
      terminal.Feed(screen.Frame(machine));
      ASSERT_TRUE(SameScreens(terminal, wanted)) << "cut after " << taken << " bytes";
    }
  }
}

}  // namespace
}  // namespace veltra::platform
