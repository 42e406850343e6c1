#include "platform/posix/terminal_glyphs.hpp"

#include <string_view>

#include "platform/cp437.hpp"

namespace veltra::platform {

namespace {

// For each code page 437 code, the nearest printable ASCII character; 20h-7Eh stand for
// themselves.
constexpr std::string_view kStandIns =
    " oo****o#o#oo##*><|!PS_|^v><L-^v"                                    // 00h-1Fh
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 20h-5Fh
    "`abcdefghijklmnopqrstuvwxyz{|}~^"                                    // 60h-7Fh
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"                                    // 80h-9Fh
    "aiounNao?--%%!<>:##|++++++|+++++"                                    // A0h-BFh
    "++++-++++++++=+++++++++++++#####"                                    // C0h-DFh
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";                                   // E0h-FFh
static_assert(kStandIns.size() == 256);

// The VT100 line-drawing letter of each glyph that the VT100 set has, or one close to it
// (the double lines are drawn single).
struct LineDrawn {
  std::uint8_t code;
  char letter;
};

constexpr LineDrawn kLineDrawn[] = {
    {0x04, '`'}, {0x07, '~'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','}, {0x9C, '}'},
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'},
    {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'},
    {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'},
    {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'},
    {0xDA, 'l'}, {0xDB, '0'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'},
    {0xF9, '~'}, {0xFA, '~'},
};

bool IsControl(std::uint8_t code) {
  return code < 0x20 || code == 0x7F;
}

// A terminal that reads the code page's bytes may still take 80h-9Fh as the C1 controls of
// VT-style terminals (9Bh is CSI): board text there, a user or level name, must not move the
// cursor or change modes.
bool IsControlToA437Terminal(std::uint8_t code) {
  return IsControl(code) || (code >= 0x80 && code <= 0x9F);
}

}  // namespace

char AsciiStandIn(std::uint8_t code) {
  return kStandIns[code];
}

GlyphTable::GlyphTable(Charset charset, const LineDrawing& line_drawing) {
  for (int code = 0; code < 256; ++code) {
    auto byte = static_cast<std::uint8_t>(code);
    Glyph& glyph = glyphs_[byte];
    switch (charset) {
      case Charset::kUtf8:
        glyph.bytes = cp437::Utf8(byte);
        break;
      case Charset::kCp437:
        glyph.bytes = std::string(
            1, IsControlToA437Terminal(byte) ? AsciiStandIn(byte) : static_cast<char>(byte));
        break;
      case Charset::kAscii:
        glyph.bytes = std::string(1, AsciiStandIn(byte));
        break;
    }
  }
  if (charset != Charset::kAscii || !line_drawing.available()) return;
  enter_ = line_drawing.enter;
  leave_ = line_drawing.leave;
  for (const LineDrawn& drawn : kLineDrawn) {
    if (char shown = line_drawing.For(drawn.letter))
      glyphs_[drawn.code] = {std::string(1, shown), true};
  }
}

}  // namespace veltra::platform
