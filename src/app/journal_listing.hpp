// --journals: the board's journals in the state folder, newest first, as tab-separated lines
// under a header line: time, kind, state, records changed, the file's size in bytes, selection
// (for a damaged journal, what is wrong with it), path.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "journal/journal_stack.hpp"
#include "runtime/program.hpp"

namespace veltra {

// The listing's lines, the header line first; every field escaped (frame/printable.hpp), so
// that no byte of a path or a name is a tab, a line break or a control.
std::string JournalListing(const std::vector<journal::StackEntry>& stack);

// Reads the board (nothing is opened for writing) and prints the listing on `out`; the exit
// status: 0, or 1 when the board or the journal folder cannot be read (the reason on `err`).
int RunJournalListing(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
