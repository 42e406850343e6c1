// The program's one entry: start-up, the main sequence, and the trap around them.
#pragma once

#include "frame/program.hpp"

namespace veltra {

// Runs the whole program on the given machine and DOS; returns the exit status
// (0 normal end, 1 after an error report, 128 + n after a stop by signal n).
int RunProgram(Program& program);

}  // namespace veltra
