// Which folder a command runs in, as the board's folder.
#pragma once

#include <optional>
#include <string>

#include "app/options.hpp"

namespace veltra {

// --board DIR; else, for an undo of a journal named, the folder its run was started in when
// the journal's header names one that is there; else nullopt: the current folder.
std::optional<std::string> BoardFolderOf(const CommandLine& command);

// The board folder a journal named to --undo records, when that folder is not there any more
// (the run then looks in the current folder, and says so); nullopt otherwise.
std::optional<std::string> GoneJournalBoard(const CommandLine& command);

}  // namespace veltra
