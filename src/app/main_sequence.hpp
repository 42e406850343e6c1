// Start-up and the main sequence of a run: the title screen, the board files read, then the
// operator's choices and the pass.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// What an interactive dry run shows on every screen (row 24, centred).
inline constexpr std::string_view kDryRunMark = " DRY RUN - nothing will be written ";

// The three lines of the title box; the first names the program's version.
std::array<std::string, 3> BannerLines();

// Builds the protocol table with the board's eleven built-in protocols, entry 0 tagged.
void StartUp(Program& program);
// The title box, the DOS version line and the reading of the board's files, up to the
// operator's choices; the run then goes on with the tag lists. Returns how the run ended.
RunEnd RunMainSequence(Program& program);

// The title box with the banner, the DOS version line from row 23, column 28
// ("DOS Version 5.00 detected.") and run.dos3_or_later.
void OpenTitleScreen(Program& program);

// With the title box up: reads MAKEWILD.DAT and SECLEVEL.DAT, shows the board name on row 6,
// makes sure the user file exists, takes the run's choices given beforehand (a batch run's
// words, RunOptions::take_choices; refused, it stops there), tries the journal, pauses a second (a
// key ends the pause and is dropped) and blanks rows 7-23, leaving the cursor on row 8 in the
// highlight colours for the first list.
void ReadBoardFiles(Program& program);

// "Unable to locate " and the path, cut from the left with "..." to fit inside the frame.
std::string UnableToLocate(std::string_view path);

}  // namespace veltra
