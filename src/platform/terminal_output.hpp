// Turns page 0 of video memory and the cursor into the bytes that bring a terminal up to date:
// only cells that differ from what the terminal already shows are sent. Every character goes
// out as its code page 437 glyph, so no byte of the screen reaches the terminal raw.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.hpp"

namespace veltra::platform {

// How attribute bytes reach the terminal: the 16 PC colours, or (for a terminal without
// colours, or with NO_COLOR) bold for bright foregrounds and reverse for a lit background.
enum class ColourOutput { kColour, kMonochrome };

// The SGR sequence that selects an attribute byte, reset included.
std::string SelectAttribute(std::uint8_t attribute, ColourOutput colours);

class TerminalScreen {
 public:
  explicit TerminalScreen(ColourOutput colours) : colours_(colours) {}

  // The part of the 80x25 screen the terminal can show (rows and columns beyond it are left
  // out). Changing it forgets what the terminal shows.
  void SetVisibleArea(int rows, int columns);
  int visible_rows() const { return rows_; }
  // From now on the terminal is taken to show nothing known: the next frame sends every cell.
  void Forget();

  // The bytes that bring the terminal from what it shows to page 0 and the cursor of `machine`;
  // afterwards the terminal is taken to show that. Empty when nothing changed.
  std::string Frame(const Machine& machine);

 private:
  struct Shown {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    bool known = false;
  };
  static constexpr int kUnknown = -1;

  void MoveTo(std::string& out, int row, int column);
  void SendCell(std::string& out, int row, int column, std::uint8_t character,
                std::uint8_t attribute);

  ColourOutput colours_;
  int rows_ = Machine::kRows;
  int columns_ = Machine::kColumns;
  std::array<Shown, Machine::kRows * Machine::kColumns> shown_{};
  // Where the terminal's cursor is and which attribute its pen has; kUnknown when not known
  // (after the last column the cursor waits to wrap, which terminals handle differently).
  int cursor_row_ = kUnknown;
  int cursor_column_ = kUnknown;
  int pen_ = kUnknown;
  int cursor_visible_ = kUnknown;
};

}  // namespace veltra::platform
