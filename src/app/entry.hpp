// The program's one entry: start-up, the main sequence, and the trap around them.
#pragma once

#include <functional>

#include "runtime/program.hpp"

namespace veltra {

// Runs the whole program on the given machine and DOS; returns the exit status
// (0 normal end, 1 after an error report, 128 + n after a stop by signal n before the run
// reached its end).
// `sequence` is what runs after StartUp: the interactive main sequence unless told otherwise.
// The run's journal is closed before it returns.
int RunProgram(Program& program, const std::function<void(Program&)>& sequence = {});

}  // namespace veltra
