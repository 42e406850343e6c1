// Start-up and the main sequence of a run.
#pragma once

#include <array>
#include <string>

#include "frame/program.hpp"

namespace veltra {

// The three lines of the title box; the first names the program's version.
std::array<std::string, 3> BannerLines();

// Builds the protocol table with the board's eleven built-in protocols, entry 0 tagged.
void StartUp(Program& program);
// The title box, the DOS version line and the reading of the board's files, up to the
// operator's choices; the run then goes on with the tag lists.
[[noreturn]] void RunMainSequence(Program& program);

// The title box with the banner, the DOS version line from row 23, column 28
// ("DOS Version 5.00 detected.") and run.dos3_or_later.
void OpenTitleScreen(Program& program);

}  // namespace veltra
