// Start-up and the main sequence of a run.
#pragma once

#include "frame/program.hpp"

namespace veltra {

inline constexpr const char* kBannerLines[3] = {
    " VELTRA version 1.00, for Wildcat 3.x BBS user files ",
    " a public domain utility from the Quillmoor BBS ",
    " by Orvelle",
};

// Builds the protocol table with the board's eleven built-in protocols, entry 0 tagged.
void StartUp(Program& program);
// The title box, the DOS version line and the reading of the board's files, up to the
// operator's choices; the run then goes on with the tag lists.
[[noreturn]] void RunMainSequence(Program& program);

// The title box with the banner, the DOS version line from row 23, column 28
// ("DOS Version 5.00 detected.") and run.dos3_or_later.
void OpenTitleScreen(Program& program);

}  // namespace veltra
