// What the two tag lists share: the frame, the eight-row window over the entries and how the
// movement keys move it.
#pragma once

#include <cstdint>

#include "runtime/program.hpp"

namespace veltra {

inline constexpr int kListTop = 10;
inline constexpr int kListHeight = 8;

// Entry window_offset + r is shown on list row r (1-8); the first page is window_offset -1.
struct ListView {
  int window_offset = -1;
  int cursor_row = 1;
  int highlighted() const { return window_offset + cursor_row; }
};

// Applies a movement key (by scan code) to the view of a list whose last entry is
// last_index (-1 for an empty list). Returns false for a key that is not a movement key.
bool MoveInList(ListView& view, std::uint8_t scan_code, int last_index);

// A double-line box at the cursor colours: top-left corner at (top, left), `height` rows of
// `width` blanks between side bars.
void DrawListBox(Program& program, int top, int left, int height, int width);

// The attribute of a list row, chosen directly rather than through the colour mapping.
int ListRowAttribute(bool highlighted);

}  // namespace veltra
