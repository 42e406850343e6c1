/*
 * Moves the cursor of a scrolling list and draws its box. The entry under the cursor has the index
 * window_offset + cursor_row, with rows counted from 1, so the first page has the offset -1. The
 * key handling changes the two together to keep that sum within the list.
 */
#include "selection/list_view.hpp"

#include <string>

#include "console/painting.hpp"

namespace veltra {

namespace {

void ShowFirstPage(ListView& view) {
  view.window_offset = -1;
  view.cursor_row = 1;
}

void ShowEnd(ListView& view, int last_index) {
  // Puts the last entry on the bottom row. With a height of 15 and last_index 20, the offset is 5
  // and the row 15; with last_index 4, the offset is held at -1 and the row is 5.
  view.window_offset = last_index - kListHeight;
  if (view.window_offset < -1) view.window_offset = -1;
  view.cursor_row = last_index - view.window_offset;
}

}  // namespace

bool MoveInList(ListView& view, std::uint8_t scan_code, int last_index) {
  switch (scan_code) {
    case 0x48:  // Up
      view.cursor_row -= 1;
      if (view.cursor_row < 1) {
        view.cursor_row += kListHeight;
        view.window_offset -= kListHeight;
      }
      if (view.window_offset < 0) ShowFirstPage(view);
      break;
    case 0x50:  // Down
      view.cursor_row += 1;
      if (view.cursor_row > kListHeight) {
        view.cursor_row -= kListHeight;
        view.window_offset += kListHeight;
      }
      if (view.window_offset + view.cursor_row > last_index) {
        // Past the end, the last entry moves to the top row: for last_index 20, offset 19 and row
        // 1.
        view.window_offset = last_index - 1;
        view.cursor_row = 1;
      }
      break;
    case 0x49:  // PgUp
    case 0x84:  // Ctrl-PgUp
      view.window_offset -= kListHeight;
      if (view.window_offset < 0) ShowFirstPage(view);
      break;
    case 0x51:  // PgDn
    case 0x76:  // Ctrl-PgDn
      view.window_offset += kListHeight;
      // Up to this limit a full page remains, so the cursor can keep its row.
      if (view.window_offset > last_index - kListHeight) ShowEnd(view, last_index);
      break;
    case 0x47:  // Home
    case 0x77:  // Ctrl-Home
      ShowFirstPage(view);
      break;
    case 0x4F:  // End
    case 0x75:  // Ctrl-End
      ShowEnd(view, last_index);
      break;
    default:
      return false;
  }
  // In an empty list the moves above can leave row 0 or offset -2.
  if (last_index < 0) ShowFirstPage(view);
  return true;
}

void DrawListBox(Program& program, int top, int left, int height, int width) {
  Console& console = program.console;
  // Width and height measure the inside; the frame adds a column or row on each side.
  const std::string rule(static_cast<std::size_t>(width), '\xCD');
  console.Locate(top, left);
  console.Write("\xC9" + rule + "\xBB");
  for (int row = top + 1; row <= top + height; ++row) {
    console.Locate(row, left);
    console.Write("\xBA" + std::string(static_cast<std::size_t>(width), ' ') + "\xBA");
  }
  console.Locate(top + height + 1, left);
  console.Write("\xC8" + rule + "\xBC");
}

int ListRowAttribute(bool highlighted) {
  return highlighted ? MakeAttribute(0, 7) : MakeAttribute(14, 1);
}

}  // namespace veltra
