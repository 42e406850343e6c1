// --prune: removes the board's journals in the state folder that no undo can need any more
// (journal/journal_prune.hpp), after saying how many runs in force will no longer be undoable;
// with --dry-run it says what it would remove and removes nothing.
#pragma once

#include <cstdio>

#include "app/options.hpp"
#include "runtime/program.hpp"

namespace veltra {

// The exit status: 0; 1 when the board or the journal folder cannot be read, or a journal
// cannot be removed (the reason on `err`).
int RunPrune(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
