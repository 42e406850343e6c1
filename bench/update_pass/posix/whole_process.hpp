// The built program as a whole process, started and waited for as a shell runs it: a batch
// run (--levels, --protocols, --to) and the undo of its journal, the journals in a state
// folder of their own on the same file system as the board.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltra::bench {

struct ProcessResult {
  double seconds = 0;  // from before the fork to the return of wait4
  long max_rss_kb = 0;
  std::string err;  // what it wrote to standard error
};

// Runs the program with `arguments` and XDG_STATE_HOME=`state`; throws unless it exits 0.
ProcessResult RunProgramProcess(const std::vector<std::string>& arguments,
                                const std::filesystem::path& state);

// The one journal in the state folder's journal folder that `except` does not name.
std::filesystem::path NewestJournal(const std::filesystem::path& state,
                                    const std::filesystem::path& except = {});

}  // namespace veltra::bench
