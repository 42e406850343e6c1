// The end of every run: the error trap, the file-error report and the orderly shutdown.
// None of them comes back; each ends by throwing ProgramEnd.
#pragma once

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// Shows context_message and the failure on rows 20-23, sounds two tones, waits up to 15
// seconds and shuts down. failure_number 0: entered by the program itself, not by a fault.
[[noreturn]] void ErrorTrap(Program& program, int failure_number = 0);
// Shows access.result_code and failure.element_index on row 22 and shuts down at once.
[[noreturn]] void ReportFileError(Program& program);
// Closes the board file still open, restores normal colours, leaves the cursor on row 24,
// column 1 and ends the program with the given exit status.
[[noreturn]] void ShutDown(Program& program, int exit_status = 0);
// Closes the board file that is still open, if any; a failure to close is not looked at.
void CloseOpenBoardFile(Program& program);

}  // namespace veltra
