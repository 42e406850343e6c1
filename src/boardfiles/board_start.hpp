// The part of a run that reads the board: the configuration and the security levels, with
// what the screen shows meanwhile, and the check that the user file is there.
#pragma once

#include <string>
#include <string_view>

#include "frame/program.hpp"

namespace veltra {

// With the title box up: reads MAKEWILD.DAT and SECLEVEL.DAT, shows the board name on row 6,
// makes sure the user file exists, pauses a second (a key ends the pause and is dropped) and
// blanks rows 7-23, leaving the cursor on row 8 in the highlight colours for the first list.
void ReadBoardFiles(Program& program);

// "Unable to locate " and the path, cut from the left with "..." to fit inside the frame.
std::string UnableToLocate(std::string_view path);

// "Unable to locate " and the path, cut from the left with "..." to fit the frame.
std::string UnableToLocate(std::string_view path);

}  // namespace veltra
