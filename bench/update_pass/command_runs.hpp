// The program's batch run and undo as a command line asks for them, run in this process on the
// host's DOS services and the batch host (Windows has no fork, and a process started under
// Wine pays Wine's own start; both hosts are timed alike), the journals in a state folder of
// their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace veltra::bench {

// How the run reaches the user file: as the host chooses (POSIX maps a file on a local disk),
// or with every file system taken for a network one, the windows read into copies and each
// byte written by a positioned write after reading it again (as Windows always does).
enum class FileAccess { kHostChoice, kPositioned };

// Runs the command `words` (as typed after the program's name) in `board`, with `state` the
// user's state folder; the seconds from the start of the run to its return. Throws unless the
// run ends with status 0.
double TimeCommand(const std::filesystem::path& board, const std::filesystem::path& state,
                   const std::vector<std::string>& words, FileAccess access);

// The table of the batch run and the undo of its journal by TimeCommand: for each size and
// share, `rounds` times on fresh copies of the user file, the medians of each kind of access
// given, and the journal's bytes per change. The undo must give the file back as it was.
void PrintRunAndUndoTable(const std::filesystem::path& base, const std::vector<std::int64_t>& sizes,
                          const std::vector<int>& picked_percents, int rounds,
                          const std::vector<FileAccess>& accesses);

}  // namespace veltra::bench
