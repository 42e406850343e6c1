// What the program knows of the terminal before it takes it over: its type (TERM) and what
// terminfo says of it, whether to show colours, and the character set its glyphs go out in.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

namespace veltra::platform {

// How the code page 437 glyphs of the screen reach the terminal: as UTF-8, as the code page's
// own bytes, or as ASCII with the terminal's line-drawing set for the box characters.
enum class Charset { kUtf8, kCp437, kAscii };

// The terminal's alternate character set as terminfo describes it (acsc, smacs, rmacs): for
// each VT100 line-drawing letter the terminal has, the byte that draws it once switched in.
struct LineDrawing {
  std::string prepare;  // sent once before the set is used (enacs)
  std::string enter;
  std::string leave;
  std::array<char, 128> glyphs{};  // by VT100 letter; 0 where the terminal has none

  bool available() const { return !enter.empty() && !leave.empty(); }
  // The byte for a VT100 letter, 0 when the terminal cannot draw it.
  char For(char vt100_letter) const;
};

struct TerminalProfile {
  // The type handed to the key decoder; empty for a terminal that terminfo does not know, whose
  // keys are then read as an ANSI terminal sends them.
  std::string type;
  bool colours = false;
  // Keypad transmit mode on and off (smkx, rmkx); empty when the terminal has none.
  std::string keypad_on;
  std::string keypad_off;
  Charset charset = Charset::kUtf8;
  LineDrawing line_drawing;
};

// The settings the profile is made from, as the process finds them.
struct TerminalEnvironment {
  std::optional<std::string> term;      // TERM
  std::optional<std::string> no_color;  // NO_COLOR
  std::optional<std::string> charset;   // VELTRA_CHARSET
  std::string codeset;                  // the character set of the locale (LC_ALL, LC_CTYPE, LANG)

  static TerminalEnvironment OfProcess();
};

// The profile of the terminal on `output_fd`, or why the program cannot run there, said so
// that the user knows what to do. TERM unset, empty or unknown to terminfo gives an ANSI
// terminal without colours; a type that cannot place its cursor (dumb, a printing terminal)
// and a VELTRA_CHARSET that names no character set are refused.
// Why VELTRA_CHARSET cannot be used (a name of no set the screens know); nullopt when it is
// unset or names one. Every kind of run refuses such a value alike.
std::optional<std::string> CharsetVariableProblem(const TerminalEnvironment& environment);

std::variant<TerminalProfile, std::string> ProfileTerminal(const TerminalEnvironment& environment,
                                                           int output_fd);

// The character set a codeset name stands for (UTF-8, IBM437, ISO-8859-1, ...).
Charset CharsetOfCodeset(const std::string& codeset);

}  // namespace veltra::platform
