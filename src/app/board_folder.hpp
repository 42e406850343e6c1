// Which folder a command runs in, as the board's folder.
#pragma once

#include <optional>
#include <string>

#include "app/options.hpp"

namespace veltra {

// --board DIR; else, for an undo of a journal named, the folder its run was started in when
// the journal's header names one that is there; else nullopt: the current folder.
std::optional<std::string> BoardFolderOf(const CommandLine& command);

}  // namespace veltra
