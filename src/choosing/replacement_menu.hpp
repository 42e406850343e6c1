// The screen on which the operator picks the replacement protocol by its letter.
#pragma once

#include <optional>

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// Writes menu entry `index` at (row, column) with screen.current_attribute and adds its letter
// to screen.accepted_letters; an entry without a usable letter shows as unassigned.
void PaintMenuEntry(Program& program, int index, int row, int column);
// Shows the board version and the menu and sets selection.replacement_index from the operator's
// key; how the run ends when the operator cancels with ESC or no protocol has the letter typed,
// nullopt when a replacement is chosen.
std::optional<RunEnd> ChooseReplacement(Program& program);

}  // namespace veltra
