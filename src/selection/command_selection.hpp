// The operator's choices taken from the command line instead of the lists and the menu, for a
// run without a terminal.
#pragma once

#include <string>
#include <string_view>

#include "frame/program.hpp"

namespace veltra {

// A list item or letter that the board does not offer.
struct SelectionRefused {
  std::string complaint;  // names the item, safe to print
};

// Tags the levels (by number or by the name the list shows, comma-separated) and the
// protocols (by letter, "?" for UNKNOWN) and sets the replacement from its menu letter, as
// the lists and the menu would. Needs the board files read; raises SelectionRefused.
void ApplyCommandSelection(Program& program, std::string_view levels, std::string_view protocols,
                           std::string_view replacement);

}  // namespace veltra
