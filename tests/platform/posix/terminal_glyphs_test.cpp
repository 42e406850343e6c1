// One screen holding all 256 glyphs of code page 437, rendered for each character set the
// terminal may read: every byte that reaches the terminal is checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/machine.hpp"
#include "platform/posix/terminal_output.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/scripted.hpp"

namespace veltra::platform {
namespace {

// What reached the terminal for one cell: its bytes, and whether the line-drawing set was in.
struct SentGlyph {
  std::string bytes;
  bool line_drawing = false;
};

LineDrawing XtermLineDrawing() {
  LineDrawing lines;
  lines.enter = "\x1b(0";
  lines.leave = "\x1b(B";
  for (char letter : std::string("`afgjklmnopqrstuvwxyz{|}~")) lines.glyphs[letter] = letter;
  return lines;
}

class AllGlyphs : public ::testing::Test {
 protected:
  AllGlyphs() {
    for (int code = 0; code < 256; ++code) {
      machine.video()[static_cast<std::size_t>(code) * 2] = static_cast<std::uint8_t>(code);
    }
  }

  // The first frame sends every cell in order; cut at the program's own sequences, it gives
  // the bytes of each cell.
  std::vector<SentGlyph> Render(Charset charset, const LineDrawing& lines) {
    TerminalScreen screen(ColourOutput::kColour, GlyphTable(charset, lines));
    frame = screen.Frame(machine);
    std::vector<SentGlyph> cells;
    bool drawing = false;
    bool in_cell = false;
    for (std::size_t i = 0; i < frame.size();) {
      if (!lines.enter.empty() && frame.compare(i, lines.enter.size(), lines.enter) == 0) {
        drawing = true;
        i += lines.enter.size();
        continue;
      }
      if (!lines.leave.empty() && frame.compare(i, lines.leave.size(), lines.leave) == 0) {
        drawing = false;
        i += lines.leave.size();
        continue;
      }
      if (frame[i] == '\x1b' && i + 1 < frame.size() && frame[i + 1] == '[') {
        i += 2;
        while (i < frame.size() && !std::isalpha(static_cast<unsigned char>(frame[i]))) ++i;
        ++i;
        in_cell = false;
        continue;
      }
      // A cell's bytes: one byte, or one UTF-8 sequence (a lead byte and its continuations).
      auto byte = static_cast<unsigned char>(frame[i]);
      bool continuation = charset == Charset::kUtf8 && (byte & 0xC0) == 0x80;
      if (!continuation || !in_cell) cells.push_back({"", drawing});
      cells.back().bytes += frame[i];
      in_cell = true;
      ++i;
    }
    return cells;
  }

  ScriptedHost host;
  Machine machine{host};
  std::string frame;
};

TEST_F(AllGlyphs, Utf8SendsEachGlyphAsItsCharacter) {
  auto cells = Render(Charset::kUtf8, XtermLineDrawing());
  ASSERT_EQ(cells.size(), 2000u);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(cells[code].bytes, cp437::Utf8(static_cast<std::uint8_t>(code))) << code;
    EXPECT_FALSE(cells[code].line_drawing) << code;
  }
  testkit::VirtualScreen terminal(25, 80);
  terminal.Feed(frame);
  EXPECT_EQ(terminal.Cell(1 + (0xC9) / 80, 1 + (0xC9) % 80).glyph, "╔");
}

TEST_F(AllGlyphs, Cp437SendsTheVideoBytesAndNoControl) {
  auto cells = Render(Charset::kCp437, LineDrawing{});
  ASSERT_EQ(cells.size(), 2000u);
  for (int code = 0; code < 256; ++code) {
    ASSERT_EQ(cells[code].bytes.size(), 1u) << code;
    auto sent = static_cast<unsigned char>(cells[code].bytes[0]);
    // 80h-9Fh are the C1 controls of a VT-style terminal (9Bh is CSI).
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) {
      EXPECT_TRUE(sent >= 0x20 && sent < 0x7F) << code << " sent as " << int(sent);
    } else {
      EXPECT_EQ(sent, code);
    }
  }
}

// A level name chosen by a caller, holding 9Bh (CSI to a VT-style terminal) and what would
// follow it as the parameters of a colour change: sent as code page 437 it must show as text,
// with the frame's right edge still in column 80.
TEST(Cp437Terminal, ABoardTextWithAC1ByteNeitherHidesTextNorShiftsTheFrame) {
  ScriptedHost host;
  Machine machine{host};
  const std::string row =
      "\xBA"
      "Ver\x9b"
      "31m" +
      std::string(71, ' ') + "\xBA";
  for (std::size_t column = 0; column < row.size(); ++column) {
    machine.video()[column * 2] = static_cast<std::uint8_t>(row[column]);
  }
  TerminalScreen screen(ColourOutput::kColour, GlyphTable(Charset::kCp437, LineDrawing{}));
  std::string frame = screen.Frame(machine);
  for (unsigned char byte : frame) EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << int(byte);
  testkit::VirtualScreen terminal(25, 80, false);
  terminal.Feed(frame);
  std::string shown;
  for (int column = 2; column <= 8; ++column) shown += terminal.Cell(1, column).glyph;
  EXPECT_EQ(shown, "Verc31m");
  EXPECT_FALSE(terminal.Cell(1, 80).glyph.empty());
  EXPECT_EQ(terminal.Cell(1, 80).glyph, terminal.Cell(1, 1).glyph);
}

TEST_F(AllGlyphs, AsciiDrawsBoxesWithTheTerminalsLinesAndNothingElseButAscii) {
  auto cells = Render(Charset::kAscii, XtermLineDrawing());
  ASSERT_EQ(cells.size(), 2000u);
  for (unsigned char byte : frame) {
    EXPECT_TRUE(byte == 0x1B || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte);
  }
  struct Expected {
    int code;
    const char* bytes;
    bool line_drawing;
  };
  const Expected expected[] = {
      {0xC9, "l", true},  {0xBB, "k", true},  {0xC8, "m", true},  {0xBC, "j", true},
      {0xCD, "q", true},  {0xBA, "x", true},  {0xDA, "l", true},  {0xC4, "q", true},
      {0xB3, "x", true},  {0xC5, "n", true},  {0xCC, "t", true},  {0xB9, "u", true},
      {0x04, "`", true},  {'A', "A", false},  {'q', "q", false},  {0x82, "e", false},
      {0x9B, "c", false}, {0x1B, "<", false}, {0x00, " ", false}, {0xFE, "#", false},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(cells[e.code].bytes, e.bytes) << e.code;
    EXPECT_EQ(cells[e.code].line_drawing, e.line_drawing) << e.code;
  }
  // A Latin-1 terminal shows them as the frame's lines and as letters.
  testkit::VirtualScreen terminal(25, 80, false);
  terminal.Feed(frame);
  EXPECT_EQ(terminal.Cell(1 + (0xC9) / 80, 1 + (0xC9) % 80).glyph, "┌");
  EXPECT_EQ(terminal.Cell(1 + (0xCD) / 80, 1 + (0xCD) % 80).glyph, "─");
  EXPECT_EQ(terminal.Cell(1 + ('A') / 80, 1 + ('A') % 80).glyph, "A");
  EXPECT_EQ(terminal.Cell(1 + ('q') / 80, 1 + ('q') % 80).glyph, "q");
}

TEST_F(AllGlyphs, AsciiWithoutLineDrawingUsesPlainStandIns) {
  auto cells = Render(Charset::kAscii, LineDrawing{});
  ASSERT_EQ(cells.size(), 2000u);
  for (unsigned char byte : frame) {
    EXPECT_TRUE(byte == 0x1B || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte);
  }
  for (int code : {0xC9, 0xBB, 0xC8, 0xBC, 0xDA, 0xC5}) EXPECT_EQ(cells[code].bytes, "+") << code;
  for (int code : {0xBA, 0xB3}) EXPECT_EQ(cells[code].bytes, "|") << code;
  EXPECT_EQ(cells[0xCD].bytes, "=");
  EXPECT_EQ(cells[0xC4].bytes, "-");
  EXPECT_EQ(cells[0x04].bytes, "*");
}

}  // namespace
}  // namespace veltra::platform
