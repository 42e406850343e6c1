// The console services the program draws on: the text screen at the cursor in the current
// colours, kept in the machine's video memory (page 0).
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine.hpp"

namespace veltra {

// The text-mode attribute byte of a colour pair: background x 16 + foreground, a foreground
// of 16-31 (0-15 blinking) setting the blink bit.
int TextAttribute(int foreground, int background);

class Console {
 public:
  explicit Console(platform::Machine& machine) : machine_(machine) {}

  platform::Machine& machine() { return machine_; }

  // Clears page 0 to blanks in the current colours; the cursor goes to row 1, column 1.
  void Clear();
  // Moves the cursor; a coordinate not given keeps its value. Rows 1-25, columns 1-80.
  void Locate(std::optional<int> row, std::optional<int> column);
  void ShowCursor(bool visible);
  // Writes text at the cursor in the current colours; the cursor stays just after it, or with
  // line_break goes to column 1 of the next row. The screen never scrolls: nothing is written
  // beyond the last cell and a line break on the last row stays on it.
  void Write(std::string_view text, bool line_break = false);
  // Foreground 0-31 (16-31 blinking), background 0-7, for text written afterwards.
  void SetTextColours(int foreground, int background);
  std::uint8_t attribute() const;

 private:
  platform::Machine& machine_;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace veltra
