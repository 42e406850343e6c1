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

// The folder of the board's journals, where --journals and --prune look; empty, with `problem`
// saying why, when the user file's host file or the folder cannot be told.
std::string BoardJournalFolder(Program& run, std::string& problem);

// Why a run over the board's journals failed, on `err`: a board that could not be read as a run
// tells it (what failed, where it looked, what to do), else `problem`. Returns 1.
int ReportJournalsRunFailed(Program& program, int status, const std::string& problem,
                            std::FILE* err);

// Both return the exit status: 0 done, 1 an error (its report on `err`), 2 a list item or
// letter the board does not offer, 128 + n stopped by signal n. The summary goes to `out`
// (nullptr: standard output was closed); when `out` cannot take it, to `err` too, with 1.
int RunBatch(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);
int RunUndo(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
