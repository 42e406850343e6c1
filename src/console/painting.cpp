/*
 * Draws the frame with its centred titles and blanks rows between the frame's sides. Text goes out
 * in the colours selected last, so SetColours has to come before the drawing calls, as in
 * PaintTitleBox; it asks for the adapter on each selection to choose between two mappings.
 */
#include "console/painting.hpp"

#include <string>

#include "console/box_characters.hpp"

namespace veltra {

namespace {

constexpr int kFrameInnerWidth = 77;
constexpr std::size_t kLongestCentredText = 76;

std::string FrameLine(char left, char right) {
  // One corner, 77 bars and one corner make 79 columns, so column 80 stays free.
  return left + std::string(kFrameInnerWidth, box::kHorizontal) + right;
}

}  // namespace

void PaintTitleBox(Console& console, ConsoleState& screen) {
  SetColours(console, screen, kNormalText);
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
    const std::string& line = screen.title_lines[static_cast<std::size_t>(k - 1)];
    if (line.empty()) continue;
    console.Locate(k + 1, std::nullopt);
    PrintCentred(console, line);
    // Follows the last line that has text: with only the first two filled it ends at 4, and with
    // none it stays 0 and no separator is drawn.
    separator_row = k + 2;
  }
  if (separator_row != 0) {
    console.Locate(separator_row, 1);
    console.Write(FrameLine(box::kTeeRight, box::kTeeLeft));
  }
}

void PrintCentred(Console& console, std::string_view text) {
  std::string_view shown = text.substr(0, kLongestCentredText);
  // Ten characters start at column 35; the longest text, 76, starts at column 2, just inside the
  // frame.
  int column = 40 - static_cast<int>(shown.size()) / 2;
  console.Locate(std::nullopt, column);
  console.Write(shown);
}

void ClearRows(Console& console, int first_row, int last_row) {
  const std::string blanks(kFrameInnerWidth, ' ');
  for (int row = first_row; row <= last_row; ++row) {
    console.Locate(row, 2);
    console.Write(blanks);
  }
}

int DetectAdapter(platform::Machine& machine) {
  return machine.host().ColourDisplay() ? 0x80 : 0;
}

void SetColours(Console& console, ConsoleState& screen, int fore_colour, int back_colour) {
  if (DetectAdapter(console.machine()) == 0) {
    // Without colours the foreground falls to 7, 15 or 31, so 11 becomes 15.
    if (fore_colour <= 7) {
      fore_colour = 7;
    } else if (fore_colour <= 15) {
      fore_colour = 15;
    } else {
      fore_colour = 31;
    }
    if (back_colour <= 6) {
      back_colour = 0;
    } else {
      // A background above 6 forces foreground 0: 15 on 7 becomes 0 on 7.
      back_colour = 7;
      fore_colour = 0;
    }
  } else {
    // With colours, 7 on 0 becomes 11 on 1, while 0 on 7 passes unchanged.
    if (fore_colour == 31) {
      fore_colour = 30;
    } else if (fore_colour == 15) {
      fore_colour = 14;
    } else if (fore_colour == 7) {
      fore_colour = 11;
    }
    if (back_colour == 0) back_colour = 1;
  }
  screen.fore_colour = fore_colour;
  screen.back_colour = back_colour;
  console.SetTextColours(fore_colour, back_colour);
  screen.current_attribute = TextAttribute(fore_colour, back_colour);
}

}  // namespace veltra
