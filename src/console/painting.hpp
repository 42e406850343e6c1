// Screen painting: the title box, centred lines, blanking rows inside the frame, and the
// colour scheme that maps the program's logical colour pairs onto the display in use.
#pragma once

#include <string_view>

#include "platform/machine.hpp"
#include "runtime/console_services.hpp"
#include "runtime/console_state.hpp"

namespace veltra {

// Logical colour pairs the program works with (foreground, background).
struct ColourPair {
  int fore;
  int back;
};
inline constexpr ColourPair kNormalText{7, 0};
inline constexpr ColourPair kDoneText{11, 0};
inline constexpr ColourPair kHighlightText{15, 0};
inline constexpr ColourPair kReverseText{0, 7};

// Clears the screen, draws the double-line frame on columns 1-79 and the non-empty
// screen.title_lines centred on rows 2-4 with a separator below them.
void PaintTitleBox(Console& console, ConsoleState& screen);
// Writes at most 76 characters of text centred on the cursor's row, in the current colours.
void PrintCentred(Console& console, std::string_view text);
// Blanks columns 2-78 of rows first..last in the current colours.
void ClearRows(Console& console, int first_row, int last_row);
// Maps the logical pair onto the display, stores the mapped pair in screen.fore_colour and
// screen.back_colour, selects it and sets screen.current_attribute.
void SetColours(Console& console, ConsoleState& screen, int fore_colour, int back_colour);
inline void SetColours(Console& console, ConsoleState& screen, ColourPair pair) {
  SetColours(console, screen, pair.fore, pair.back);
}
// 0 for a display without colours (the monochrome mapping), otherwise non-zero.
int DetectAdapter(platform::Machine& machine);

}  // namespace veltra
