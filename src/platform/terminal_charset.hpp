// Words typed on the command line and board texts printed for the operator, in the character
// set of the terminal the program was started from. The board stores its texts in code page
// 437; the operator types and reads them as the glyphs the screens show.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

struct TerminalCharset {
  // A typed word as code page 437 codes, each character taken for the glyph it is; nullopt
  // when the word holds bytes that are no text in the character set, or a character that is
  // no glyph of the code page.
  std::function<std::optional<std::string>(std::string_view typed)> read;
  // One glyph (a Unicode character of the code page's table) as the terminal's bytes; nullopt
  // when the character set has no way to show it.
  std::function<std::optional<std::string>(char32_t glyph)> show;
  // The host passes the command line as the bytes typed (POSIX): a word may also be the
  // board's stored bytes themselves. The Windows command line is characters, not bytes.
  bool typed_as_bytes = true;
};

// The character set of this process's terminal: VELTRA_CHARSET when it is set, else the
// locale's (POSIX), as the screens use; the console's on Windows, where words come from the
// wide command line.
TerminalCharset ProcessCharset();
// Why the character set the environment names cannot be used (VELTRA_CHARSET set to no set
// the program knows, on POSIX); nullopt when it can. Every kind of run refuses alike.
std::optional<std::string> ProcessCharsetProblem();

// UTF-8 both ways, whatever the host: for tests, and the form the Windows command line
// reaches the program in.
TerminalCharset Utf8Charset(bool typed_as_bytes);

// Board text (code page 437) as the operator reads it: each glyph in the terminal's bytes;
// control codes (below 20h and 7Fh, a tab among them), glyphs the character set cannot show
// and a backslash before an x as \xHH, so that a line cut at tabs splits where it should and
// nothing in it drives the terminal.
std::string ShownBoardText(const TerminalCharset& charset, std::string_view board_text);

// The arguments after the program name as the program reads them: argv itself on POSIX; on
// Windows the wide command line, as UTF-8 (argv holds it in the ANSI code page, which loses
// the characters that code page lacks).
std::vector<std::string> CommandArguments(int argc, char** argv);

// The code page 437 code whose glyph the character is, control codes included (the PC shows
// 01h as a smiling face); nullopt for a character the code page does not show.
std::optional<std::uint8_t> GlyphCode(char32_t glyph);

// The code page 437 text of a UTF-8 word, glyph by glyph; nullopt when it is no UTF-8 or a
// character is no glyph of the code page.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace veltra::platform
