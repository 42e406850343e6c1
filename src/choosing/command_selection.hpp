// The operator's choices taken from the command line instead of the lists and the menu, for a
// run without a terminal: the same tags the lists would hold and the entry the menu would
// choose, or a refusal that names what the board has, so that a script never changes users
// the operator did not mean.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_charset.hpp"
#include "runtime/program.hpp"

namespace veltra {

// The words of the command line, as the host passed them.
struct SelectionWords {
  std::vector<std::string> levels;     // each --levels value: comma-separated levels
  std::vector<std::string> protocols;  // each --protocols value: comma-separated protocols
  std::string replacement;             // --to: a letter of the replacement menu
};

// Levels by number (the whole number stored, 0 to 65535) or by the name the list shows (an
// exact match first, else one ignoring case and surrounding blanks when only one level has
// it); protocols by the letter the list shows when only one entry shows it, or by name,
// ignoring case; the replacement by a letter the menu offers, chosen by the menu's own rule.
// Words are read as the glyphs of `charset`, and as the bytes typed where the host passes
// bytes; two readings naming different entries are ambiguous. Needs the board files read.
// Returns the lines of a refusal, safe to print on the terminal the words were typed in, for a
// word the board cannot take for one of its entries or that names several; the run then
// writes nothing. Empty when every word was taken.
std::vector<std::string> ApplyCommandSelection(Program& program, const SelectionWords& words,
                                               const platform::TerminalCharset& charset);

// The name a security-level list line shows (after its "( )-" frame, without the trailing
// blanks that pad it), and its stored number.
std::string ShownLevelName(const RunState& run, int position);

}  // namespace veltra
