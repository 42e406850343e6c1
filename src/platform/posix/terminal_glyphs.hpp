// The bytes that show each code page 437 character on the terminal, in the character set the
// terminal reads: UTF-8, the code page itself, or ASCII with the terminal's own line drawing.
// No glyph is ever a byte that the terminal could take for a control.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/posix/terminal_profile.hpp"

namespace veltra::platform {

struct Glyph {
  std::string bytes;
  bool line_drawing = false;  // sent with the terminal's line-drawing set switched in
};

class GlyphTable {
 public:
  GlyphTable(Charset charset, const LineDrawing& line_drawing);

  const Glyph& operator[](std::uint8_t code) const { return glyphs_[code]; }
  // Switch the line-drawing set in and out.
  const std::string& enter_line_drawing() const { return enter_; }
  const std::string& leave_line_drawing() const { return leave_; }

 private:
  std::array<Glyph, 256> glyphs_;
  std::string enter_;
  std::string leave_;
};

// The printable ASCII character that stands for a code page 437 glyph where the terminal has
// nothing closer: the letter without its accent, '+' for a corner, '#' for a block, ...
char AsciiStandIn(std::uint8_t code);

}  // namespace veltra::platform
