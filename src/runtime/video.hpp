// Texts stored straight into text video memory, without moving the cursor and without the
// console's current colours.
#pragma once

#include <string_view>

#include "platform/machine.hpp"

namespace veltra {

// Each character with the low byte of `attribute`, into consecutive cells from (row, column)
// of `page`; a text longer than the rest of its row goes on at column 1 of the next row.
void WriteCells(platform::Machine& machine, std::string_view text, int page, int row, int column,
                int attribute);
// The characters only; the cells keep the attributes already on the screen.
void WriteChars(platform::Machine& machine, std::string_view text, int page, int row, int column);

}  // namespace veltra
