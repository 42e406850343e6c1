// The program's one entry: start-up, the main sequence, and the trap around them.
#pragma once

#include <functional>

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// What runs after StartUp, returning how the run ended.
using RunSequence = std::function<RunEnd(Program&)>;

// Runs the whole program on the given machine and DOS; returns the exit status
// (0 normal end, 1 after an error report or a refusal, 128 + n after a stop by signal n
// before the run reached its end).
// `sequence` is what runs after StartUp: the interactive main sequence unless told otherwise;
// every end it returns is shut down here. The run's journal is closed before it returns.
int RunProgram(Program& program, const RunSequence& sequence = {});

}  // namespace veltra
