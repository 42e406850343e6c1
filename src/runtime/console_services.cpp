/*
 * Draws text into page 0 of the machine's video memory, where each cell is a character byte
 * followed by its attribute byte. The cursor belongs to the machine, while the colour pair belongs
 * to the console and becomes an attribute as cells are written, so a colour change leaves earlier
 * text alone. Moves and colours are range-checked before they are stored.
 */
#include "runtime/console_services.hpp"

#include "platform/failure.hpp"

namespace veltra {

using platform::Machine;
using platform::PlatformFailure;

namespace {

void RequireRange(int value, int low, int high) {
  if (value < low || value > high) throw PlatformFailure(platform::kIllegalFunctionCall);
}

}  // namespace

int TextAttribute(int foreground, int background) {
  if (static_cast<unsigned>(foreground) > 15) {
    // Foreground 31 on background 1 becomes 15 on 9, giving 9 * 16 + 15 = 159 (0x9F).
    foreground -= 16;
    background += 8;
  }
  return (background * 16 + foreground) & 0xFFFF;
}

std::uint8_t Console::attribute() const {
  return static_cast<std::uint8_t>(TextAttribute(foreground_, background_));
}

void Console::Clear() {
  auto& video = machine_.video();
  for (std::size_t i = 0; i < Machine::kPageBytes; i += 2) {
    video[i] = ' ';
    video[i + 1] = attribute();
  }
  machine_.cursor().row = 1;
  machine_.cursor().column = 1;
}

void Console::Locate(std::optional<int> row, std::optional<int> column) {
  // Both coordinates are checked before either is stored, so a bad column leaves the row unmoved
  // too.
  if (row) RequireRange(*row, 1, Machine::kRows);
  if (column) RequireRange(*column, 1, Machine::kColumns);
  if (row) machine_.cursor().row = *row;
  if (column) machine_.cursor().column = *column;
}

void Console::ShowCursor(bool visible) {
  machine_.cursor().visible = visible;
}

void Console::SetTextColours(int foreground, int background) {
  RequireRange(foreground, 0, 31);
  RequireRange(background, 0, 7);
  foreground_ = foreground;
  background_ = background;
}

void Console::Write(std::string_view text, bool line_break) {
  auto& cursor = machine_.cursor();
  auto& video = machine_.video();
  for (char c : text) {
    // The wrap waits for another character, so the column may stand one past the edge until the
    // loop ends.
    if (cursor.column > Machine::kColumns) {
      if (cursor.row >= Machine::kRows) break;
      cursor.row += 1;
      cursor.column = 1;
    }
    std::size_t offset = Machine::CellOffset(0, cursor.row, cursor.column);
    video[offset] = static_cast<std::uint8_t>(c);
    video[offset + 1] = attribute();
    cursor.column += 1;
  }
  if (line_break) {
    if (cursor.row < Machine::kRows) cursor.row += 1;
    cursor.column = 1;
  } else if (cursor.column > Machine::kColumns) {
    // The cursor cannot stand past the last column: it waits at the start of the next row.
    if (cursor.row < Machine::kRows) {
      cursor.row += 1;
      cursor.column = 1;
    } else {
      // The next write therefore starts by overwriting the last cell.
      cursor.column = Machine::kColumns;
    }
  }
}

}  // namespace veltra
