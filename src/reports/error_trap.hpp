// The end of every run: the error trap, the file-error report and the orderly shutdown.
// The two reports do not come back: each shuts down and ends the run from wherever it was
// entered by throwing platform::ReportShown, which the entry catches. A run that fails keeps the
// record of its failure in outcome.failure, from which both the report and the summary are drawn.
#pragma once

#include <string>

#include "runtime/failure_record.hpp"
#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// The failure of the given kind as the run stands: the board file last opened and what was
// last asked of it, the file as its handle named it, the system's reason, context_message.
Failure FailureOf(const Program& program, FailureKind kind);

// Keeps the record, shows its message and failure number on rows 20-23, sounds two tones,
// waits up to 15 seconds and shuts down.
[[noreturn]] void ErrorTrap(Program& program, Failure failure);
// The program's own check failed: the record of the kind as the run stands, with the host's
// whole account of it when there is one.
[[noreturn]] void ErrorTrap(Program& program, FailureKind kind, std::string account = {});
// A run-time failure of the platform by its number (0: none).
[[noreturn]] void ErrorTrap(Program& program, int failure_number);
// Keeps the record of the file request that failed, of the kind given (access.result_code,
// the board file and the operation), shows the code and failure.element_index on row 22 and
// shuts down at once.
[[noreturn]] void ReportFileError(Program& program, FailureKind kind);
// Closes the board file still open, restores normal colours and leaves the cursor on row 24,
// column 1: the last thing a run does. Every end a run returns is shut down by the entry.
void ShutDown(Program& program);
// Closes the board file that is still open, if any; a failure to close is not looked at.
void CloseOpenBoardFile(Program& program);

}  // namespace veltra
