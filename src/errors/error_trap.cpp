/*
 * Ends the run by throwing ProgramEnd, whose status RunProgram returns to its caller.
 */
#include "errors/error_trap.hpp"

namespace veltra {

void ErrorTrap(Program&, int) { throw ProgramEnd{1}; }
void ReportFileError(Program&) { throw ProgramEnd{1}; }
void ShutDown(Program&, int exit_status) { throw ProgramEnd{exit_status}; }

}  // namespace veltra
