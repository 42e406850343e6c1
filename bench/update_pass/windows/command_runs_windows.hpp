// The program's batch run and undo as a command line asks for them, run in this process on the
// DOS services over Win32 and the batch host (Windows has no fork, and a process started under
// Wine pays Wine's own start), the journals in a state folder of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltra::bench {

// Runs the command `words` (as typed after the program's name) in `board`, with `state` the
// user's state folder (LOCALAPPDATA); the seconds from the start of the run to its return.
// Throws unless the run ends with status 0.
double TimeCommand(const std::filesystem::path& board, const std::filesystem::path& state,
                   const std::vector<std::string>& words);

}  // namespace veltra::bench
