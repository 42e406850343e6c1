#include "platform/posix/terminal_output.hpp"

#include <algorithm>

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
    // As on a monochrome adapter only a light grey background shows as reverse video, so
    // black on light grey (70h) stands out from bright text on a colour (1Eh).
    if (background == 7) out += ";7";
    // A monochrome adapter shows black on black as nothing at all.
    if (foreground == 0 && background == 0) out += ";8";
  }
  if (blink) out += ";5";
  out += 'm';
  return out;
}

TerminalScreen::TerminalScreen(ColourOutput colours, GlyphTable glyphs)
    : colours_(colours), glyphs_(std::move(glyphs)) {
  marks_.reserve(shown_.size() + 1);
}

void TerminalScreen::SetVisibleArea(int rows, int columns) {
  rows_ = std::clamp(rows, 0, Machine::kRows);
  columns_ = std::clamp(columns, 0, Machine::kColumns);
  Forget();
}

void TerminalScreen::Forget() {
  shown_.fill(Shown{});
  pen_ = Pen{};
  marks_.clear();
}

void TerminalScreen::MoveTo(std::string& out, int row, int column) {
  if (row == pen_.cursor_row && column == pen_.cursor_column) return;
  out += "\x1b[";
  AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
  pen_.cursor_row = row;
  pen_.cursor_column = column;
}

void TerminalScreen::SwitchLineDrawing(std::string& out, bool on) {
  if (pen_.line_drawing == (on ? 1 : 0)) return;
  // A terminal in an unknown state is switched out explicitly; one without the set never is.
  out += on ? glyphs_.enter_line_drawing() : glyphs_.leave_line_drawing();
  pen_.line_drawing = on ? 1 : 0;
}

void TerminalScreen::SendCell(std::string& out, int row, int column, std::uint8_t character,
                              std::uint8_t attribute) {
  MoveTo(out, row, column);
  if (pen_.attribute != attribute) {
    out += SelectAttribute(attribute, colours_);
    pen_.attribute = attribute;
  }
  const Glyph& glyph = glyphs_[character];
  SwitchLineDrawing(out, glyph.line_drawing);
  out += glyph.bytes;
  auto cell = static_cast<std::size_t>((row - 1) * Machine::kColumns + column - 1);
  Shown before = shown_[cell];
  shown_[cell] = {character, attribute, true};
  pen_.cursor_column = column < columns_ ? column + 1 : kUnknown;
  if (pen_.cursor_column == kUnknown) pen_.cursor_row = kUnknown;
  marks_.push_back({out.size(), static_cast<int>(cell), before, pen_});
}

std::string TerminalScreen::Frame(const Machine& machine) {
  std::string out;
  marks_.clear();
  pen_before_frame_ = pen_;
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
      if (pen_.cursor_visible != 0) {
        out += "\x1b[?25l";
        pen_.cursor_visible = 0;
      }
      SendCell(out, row, column, character, attribute);
    }
  }
  if (rows_ == 0 || columns_ == 0) return out;
  // Between frames the terminal is never left drawing lines: whatever writes to it next
  // (another program, the shell after a stop) writes letters.
  if (pen_.line_drawing == 1) SwitchLineDrawing(out, false);
  const Cursor& cursor = machine.cursor();
  MoveTo(out, std::clamp(cursor.row, 1, rows_), std::clamp(cursor.column, 1, columns_));
  int visible = cursor.visible ? 1 : 0;
  if (pen_.cursor_visible != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    pen_.cursor_visible = visible;
  }
  if (!marks_.empty() || !out.empty()) marks_.push_back({out.size(), -1, {}, pen_});
  return out;
}

std::string TerminalScreen::Unsent(std::string_view frame, std::size_t taken) {
  std::string rest;
  if (taken >= frame.size()) return rest;
  auto cut = std::find_if(marks_.begin(), marks_.end(),
                          [&](const Mark& mark) { return mark.end > taken; });
  if (cut == marks_.end()) return rest;
  std::size_t start = cut == marks_.begin() ? 0 : std::prev(cut)->end;
  auto first_undone = cut;
  if (start < taken) {
    // The cut fell inside this cell's bytes: they are finished, the rest is undone.
    rest = std::string(frame.substr(taken, cut->end - taken));
    pen_ = cut->pen;
    ++first_undone;
  } else {
    pen_ = cut == marks_.begin() ? pen_before_frame_ : std::prev(cut)->pen;
  }
  for (auto mark = first_undone; mark != marks_.end(); ++mark) {
    if (mark->cell >= 0) shown_[static_cast<std::size_t>(mark->cell)] = mark->before;
  }
  marks_.clear();
  return rest;
}

}  // namespace veltra::platform
