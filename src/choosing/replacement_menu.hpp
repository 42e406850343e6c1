// The screen on which the operator picks the replacement protocol by its letter.
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// Writes menu entry `index` at (row, column) with screen.current_attribute and adds its letter
// to screen.accepted_letters; an entry without a usable letter shows as unassigned.
void PaintMenuEntry(Program& program, int index, int row, int column);
// Shows the board version and the menu and sets run.replacement_index from the operator's
// key; ESC ends the run without changes.
void ChooseReplacement(Program& program);

}  // namespace veltra
