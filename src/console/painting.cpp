/*
 * Paints the fixed screen frame and chooses the colours for it. Callers pass logical colours to
 * SetColours, which asks for the display kind on each call, maps the pair and records the result
 * in the screen state. PaintTitleBox selects colours first, then draws the frame and hands each
 * title line to PrintCentred.
 */
#include "console/painting.hpp"

#include <string>

#include "console/box_characters.hpp"

namespace veltra {

namespace {

// With the two corner or tee characters a frame line is 79 columns wide, matching the right border
// at column 79.
constexpr int kFrameInnerWidth = 77;
constexpr std::size_t kLongestCentredText = 76;

std::string FrameLine(char left, char right) {
  return left + std::string(kFrameInnerWidth, box::kHorizontal) + right;
}

}  // namespace

void PaintTitleBox(Program& program) {
  Console& console = program.console;
  SetColours(program, kNormalText);
  console.Clear();
  console.Locate(1, 1);
  console.Write(FrameLine(box::kTopLeft, box::kTopRight));
  console.Locate(25, 1);
  console.Write(FrameLine(box::kBottomLeft, box::kBottomRight));
  for (int row = 2; row <= 24; ++row) {
    console.Locate(row, 1);
    console.Write(std::string(1, box::kVertical));
    console.Locate(row, 79);
    console.Write(std::string(1, box::kVertical));
  }
  int separator_row = 0;
  for (int k = 1; k <= 3; ++k) {
    const std::string& line = program.screen.title_lines[static_cast<std::size_t>(k - 1)];
    if (line.empty()) continue;
    // Only the row is set here; PrintCentred sets only the column.
    console.Locate(k + 1, std::nullopt);
    PrintCentred(program, line);
    separator_row = k + 2;
  }
  if (separator_row != 0) {
    console.Locate(separator_row, 1);
    console.Write(FrameLine(box::kTeeRight, box::kTeeLeft));
  }
}

void PrintCentred(Program& program, std::string_view text) {
  std::string_view shown = text.substr(0, kLongestCentredText);
  // A text of 76 characters starts at column 2 and ends at 77, so even the longest stays clear of
  // both borders.
  int column = 40 - static_cast<int>(shown.size()) / 2;
  program.console.Locate(std::nullopt, column);
  program.console.Write(shown);
}

void ClearRows(Program& program, int first_row, int last_row) {
  const std::string blanks(kFrameInnerWidth, ' ');
  for (int row = first_row; row <= last_row; ++row) {
    program.console.Locate(row, 2);
    program.console.Write(blanks);
  }
}

int DetectAdapter(Program& program) {
  return program.machine.host().ColourDisplay() ? 0x80 : 0;
}

void SetColours(Program& program, int fore_colour, int back_colour) {
  if (DetectAdapter(program) == 0) {
    if (fore_colour <= 7) {
      fore_colour = 7;
    } else if (fore_colour <= 15) {
      fore_colour = 15;
    } else {
      fore_colour = 31;
    }
    // The background is settled last because a light one overrides the foreground: 15 on 7 becomes
    // 0 on 7, while 11 on 0 becomes 15 on 0.
    if (back_colour <= 6) {
      back_colour = 0;
    } else {
      back_colour = 7;
      fore_colour = 0;
    }
  } else {
    // Normal text, 7 on 0, becomes 11 on 1. A mapped pair passed in again comes out unchanged.
    if (fore_colour == 31) {
      fore_colour = 30;
    } else if (fore_colour == 15) {
      fore_colour = 14;
    } else if (fore_colour == 7) {
      fore_colour = 11;
    }
    if (back_colour == 0) back_colour = 1;
  }
  program.screen.fore_colour = fore_colour;
  program.screen.back_colour = back_colour;
  program.console.SetTextColours(fore_colour, back_colour);
  program.screen.current_attribute = TextAttribute(fore_colour, back_colour);
}

}  // namespace veltra
