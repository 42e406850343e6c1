// Finding one of the board's data files (MAKEWILD.DAT, SECLEVEL.DAT) before it is opened.
#pragma once

#include <string>
#include <string_view>

#include "runtime/program.hpp"

namespace veltra {

// Sets run.context_message to "Unable to locate " + bare_name, then gives the name to open:
// the bare name when an entry of the current directory matches it; otherwise the file in the
// first PATH directory that holds it as an ordinary file. For a host directory the answer is
// the directory and the bare name, with a "/" between them unless the directory ends in a
// separator; a DOS-style one (C:\WILDCAT, \WILDCAT) is upper-cased, given
// the current drive in front when it has no drive and root of its own, and joined with "\".
// When the file is nowhere the run ends in ErrorTrap with that context message.
std::string LocateDataFile(Program& program, std::string_view bare_name);

// The name to open for a file found in a PATH directory (as FindOnPath wrote it), with the
// current drive number (3 for C) for a DOS-style directory that lacks one.
std::string DataFileCandidate(std::string_view directory, int drive, std::string_view bare_name);

}  // namespace veltra
