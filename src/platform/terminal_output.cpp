#include "platform/terminal_output.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace veltra::platform {

namespace {

// PC colour order (blue, green, cyan, red, ...) against the terminal's (red, green, yellow, ...).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

}  // namespace

std::string SelectAttribute(std::uint8_t attribute, ColourOutput colours) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  bool blink = (attribute & 0x80) != 0;
  std::string out = "\x1b[0";
  if (colours == ColourOutput::kColour) {
    out += ';';
    AppendNumber(out, foreground < 8 ? 30 + kAnsiOfPc[foreground] : 90 + kAnsiOfPc[foreground - 8]);
    out += ';';
    AppendNumber(out, 40 + kAnsiOfPc[background]);
  } else {
    if (foreground >= 8) out += ";1";
    // As on a monochrome adapter only a light grey background shows as reverse video, so the
    // lists' highlight bar (70h) stands out from their other rows (1Eh, bright).
    if (background == 7) out += ";7";
    // A monochrome adapter shows black on black as nothing at all.
    if (foreground == 0 && background == 0) out += ";8";
  }
  if (blink) out += ";5";
  out += 'm';
  return out;
}

void TerminalScreen::SetVisibleArea(int rows, int columns) {
  rows_ = std::clamp(rows, 0, Machine::kRows);
  columns_ = std::clamp(columns, 0, Machine::kColumns);
  Forget();
}

void TerminalScreen::Forget() {
  shown_.fill(Shown{});
  cursor_row_ = cursor_column_ = pen_ = cursor_visible_ = kUnknown;
}

void TerminalScreen::MoveTo(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += "\x1b[";
  AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalScreen::SendCell(std::string& out, int row, int column, std::uint8_t character,
                              std::uint8_t attribute) {
  MoveTo(out, row, column);
  if (pen_ != attribute) {
    out += SelectAttribute(attribute, colours_);
    pen_ = attribute;
  }
  out += cp437::Utf8(character);
  shown_[static_cast<std::size_t>((row - 1) * Machine::kColumns + column - 1)] = {character,
                                                                                  attribute, true};
  cursor_column_ = column < columns_ ? column + 1 : kUnknown;
  if (cursor_column_ == kUnknown) cursor_row_ = kUnknown;
}

std::string TerminalScreen::Frame(const Machine& machine) {
  std::string out;
  const auto& video = machine.video();
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      std::size_t offset = Machine::CellOffset(0, row, column);
      std::uint8_t character = video[offset];
      std::uint8_t attribute = video[offset + 1];
      const Shown& shown =
          shown_[static_cast<std::size_t>((row - 1) * Machine::kColumns + column - 1)];
      if (shown.known && shown.character == character && shown.attribute == attribute) continue;
      // A visible cursor would flicker across the screen while the cells are written.
      if (cursor_visible_ != 0) {
        out += "\x1b[?25l";
        cursor_visible_ = 0;
      }
      SendCell(out, row, column, character, attribute);
    }
  }
  if (rows_ == 0 || columns_ == 0) return out;
  const Cursor& cursor = machine.cursor();
  MoveTo(out, std::clamp(cursor.row, 1, rows_), std::clamp(cursor.column, 1, columns_));
  int visible = cursor.visible ? 1 : 0;
  if (cursor_visible_ != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  return out;
}

}  // namespace veltra::platform
