// The runs without a terminal that the command line asks for: a batch run of the update
// pass, and an undo. Each reads the board as the interactive run does, on a machine that
// shows nothing, and prints what it did.
#pragma once

#include <cstdio>
#include <string>

#include "app/options.hpp"
#include "runtime/program.hpp"

namespace veltra {

// The options every kind of run shares, from the command line.
RunOptions OptionsOf(const CommandLine& command);

// What a run without a screen says when it ends: the run's summary, or why it stopped.
std::string SummaryWithoutConsole(Program& program, int status);

// Both return the exit status: 0 done, 1 an error (its report on `err`), 2 a list item or
// letter the board does not offer, 128 + n stopped by signal n. The summary goes to `out`
// (nullptr: standard output was closed); when `out` cannot take it, to `err` too, with 1.
int RunBatch(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);
int RunUndo(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
