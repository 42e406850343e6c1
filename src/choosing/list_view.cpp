#include "choosing/list_view.hpp"

#include <string>

#include "console/box_characters.hpp"
#include "console/painting.hpp"
#include "platform/pc_keys.hpp"

namespace veltra {

namespace {

namespace pc_key = platform::pc_key;

void ShowFirstPage(ListView& view) {
  view.window_offset = -1;
  view.cursor_row = 1;
}

void ShowEnd(ListView& view, int last_index) {
  view.window_offset = last_index - kListHeight;
  if (view.window_offset < -1) view.window_offset = -1;
  view.cursor_row = last_index - view.window_offset;
}

}  // namespace

bool MoveInList(ListView& view, std::uint8_t scan_code, int last_index) {
  switch (scan_code) {
    case pc_key::kUp.scan:
      view.cursor_row -= 1;
      if (view.cursor_row < 1) {
        view.cursor_row += kListHeight;
        view.window_offset -= kListHeight;
      }
      if (view.window_offset < 0) ShowFirstPage(view);
      break;
    case pc_key::kDown.scan:
      view.cursor_row += 1;
      if (view.cursor_row > kListHeight) {
        view.cursor_row -= kListHeight;
        view.window_offset += kListHeight;
      }
      if (view.window_offset + view.cursor_row > last_index) {
        view.window_offset = last_index - 1;
        view.cursor_row = 1;
      }
      break;
    case pc_key::kPageUp.scan:
    case pc_key::kCtrlPageUp.scan:
      view.window_offset -= kListHeight;
      if (view.window_offset < 0) ShowFirstPage(view);
      break;
    case pc_key::kPageDown.scan:
    case pc_key::kCtrlPageDown.scan:
      view.window_offset += kListHeight;
      if (view.window_offset > last_index - kListHeight) ShowEnd(view, last_index);
      break;
    case pc_key::kHome.scan:
    case pc_key::kCtrlHome.scan:
      ShowFirstPage(view);
      break;
    case pc_key::kEnd.scan:
    case pc_key::kCtrlEnd.scan:
      ShowEnd(view, last_index);
      break;
    default:
      return false;
  }
  if (last_index < 0) ShowFirstPage(view);
  return true;
}

void DrawListBox(Program& program, int top, int left, int height, int width) {
  Console& console = program.console;
  const std::string rule(static_cast<std::size_t>(width), box::kHorizontal);
  console.Locate(top, left);
  console.Write(box::kTopLeft + rule + box::kTopRight);
  for (int row = top + 1; row <= top + height; ++row) {
    console.Locate(row, left);
    console.Write(box::kVertical + std::string(static_cast<std::size_t>(width), ' ') +
                  box::kVertical);
  }
  console.Locate(top + height + 1, left);
  console.Write(box::kBottomLeft + rule + box::kBottomRight);
}

int ListRowAttribute(bool highlighted) {
  return highlighted ? TextAttribute(0, 7) : TextAttribute(14, 1);
}

}  // namespace veltra
