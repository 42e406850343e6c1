// Turns page 0 of video memory and the cursor into the bytes that bring a terminal up to date:
// only cells that differ from what the terminal already shows are sent. Every character goes
// out through the glyph table, so no byte of the screen reaches the terminal raw. A frame the
// terminal takes only in part leaves the cells it did not get to be sent again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "platform/posix/terminal_glyphs.hpp"

namespace veltra::platform {

// How attribute bytes reach the terminal: the 16 PC colours, or (for a terminal without
// colours, or with NO_COLOR) bold for bright foregrounds and reverse for a lit background.
enum class ColourOutput { kColour, kMonochrome };

// The SGR sequence that selects an attribute byte, reset included.
std::string SelectAttribute(std::uint8_t attribute, ColourOutput colours);

class TerminalScreen {
 public:
  explicit TerminalScreen(ColourOutput colours,
                          GlyphTable glyphs = GlyphTable(Charset::kUtf8, LineDrawing{}));

  // The part of the 80x25 screen the terminal can show (rows and columns beyond it are left
  // out). Changing it forgets what the terminal shows.
  void SetVisibleArea(int rows, int columns);
  // From now on the terminal is taken to show nothing known: the next frame sends every cell.
  void Forget();

  // The bytes that bring the terminal from what it shows to page 0 and the cursor of `machine`;
  // afterwards the terminal is taken to show that. Empty when nothing changed.
  std::string Frame(const Machine& machine);
  // After the terminal took only the first `taken` bytes of the last frame: the cells it did
  // not get are taken to show what they showed before that frame, and the returned bytes must
  // still go out, before anything else, to finish the sequence the cut fell in.
  std::string Unsent(std::string_view frame, std::size_t taken);

 private:
  struct Shown {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    bool known = false;
  };
  // What the terminal's cursor and pen are at a point of the output; kUnknown when not known
  // (after the last column the cursor waits to wrap, which terminals handle differently).
  struct Pen {
    int cursor_row = kUnknown;
    int cursor_column = kUnknown;
    int attribute = kUnknown;
    int cursor_visible = kUnknown;
    int line_drawing = kUnknown;
  };
  // The end of one cell's bytes in a frame (or of the frame's closing bytes, cell -1): what
  // the cell showed before, and the pen once its bytes are through.
  struct Mark {
    std::size_t end;
    int cell;
    Shown before;
    Pen pen;
  };
  static constexpr int kUnknown = -1;

  void MoveTo(std::string& out, int row, int column);
  void SwitchLineDrawing(std::string& out, bool on);
  void SendCell(std::string& out, int row, int column, std::uint8_t character,
                std::uint8_t attribute);

  ColourOutput colours_;
  GlyphTable glyphs_;
  int rows_ = Machine::kRows;
  int columns_ = Machine::kColumns;
  std::array<Shown, Machine::kRows * Machine::kColumns> shown_{};
  Pen pen_;
  Pen pen_before_frame_;
  std::vector<Mark> marks_;  // of the last frame
};

}  // namespace veltra::platform
