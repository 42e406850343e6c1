#include "app/entry.hpp"

#include <new>
#include <stdexcept>

#include "app/main_sequence.hpp"
#include "journal/pass_journal.hpp"
#include "platform/failure.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

namespace {

// An end that skips the shutdown steps (a stop by signal, a fault inside the error report)
// leaves the screen as it is; only the open board file is closed and the cursor put below
// the frame.
void EndAbruptly(Program& program) {
  CloseOpenBoardFile(program);
  program.machine.cursor() = {24, 1, true};
  program.machine.host().Present(program.machine, true);
}

// The one place an abrupt end is caught: its exit status.
int StatusOfAbruptEnd(Program& program, const platform::AbruptEnd& end) {
  switch (end.cause) {
    case platform::AbruptEnd::Cause::kReportShown:
      return end.number;
    case platform::AbruptEnd::Cause::kStop: {
      EndAbruptly(program);
      // A stop that came once the last byte was written and flushed finds the run complete;
      // one after the completion line, the cancel or the error report only cut its pause
      // short: the run has already ended as that screen says.
      RunOutcome& outcome = program.outcome;
      if (outcome.pass_completed && !outcome.settled_status) outcome.settled_status = 0;
      return outcome.settled_status.value_or(128 + end.number);
    }
    case platform::AbruptEnd::Cause::kPlatformFailure:
      break;
  }
  // A fault inside the error report itself: end without a second report.
  EndAbruptly(program);
  return 1;
}

// Every fault of the run enters the error trap with its run-time error number; every end
// that comes back is shut down.
RunEnd RunTrapped(Program& program, const RunSequence& sequence) {
  try {
    StartUp(program);
    const RunEnd end = sequence ? sequence(program) : RunMainSequence(program);
    ShutDown(program);
    return end;
  } catch (const platform::AbruptEnd& end) {
    if (end.cause != platform::AbruptEnd::Cause::kPlatformFailure) throw;
    ErrorTrap(program, end.number);
  } catch (const std::bad_alloc&) {
    ErrorTrap(program, platform::kOutOfMemory);
  } catch (const std::length_error&) {
    ErrorTrap(program, platform::kOutOfMemory);
  } catch (const std::out_of_range&) {
    ErrorTrap(program, platform::kSubscriptOutOfRange);
  }
}

int RunToEnd(Program& program, const RunSequence& sequence) {
  try {
    return ExitStatusOf(RunTrapped(program, sequence));
  } catch (const platform::AbruptEnd& end) {
    return StatusOfAbruptEnd(program, end);
  }
}

}  // namespace

int RunProgram(Program& program, const RunSequence& sequence) {
  struct JournalCloser {
    Program& program;
    ~JournalCloser() {
      FinishPassJournal(program);
      // The run is over: another VELTRA may work on the file now.
      program.instance_lock.reset();
    }
  } closer{program};
  int status = RunToEnd(program, sequence);
  // What the run says is settled now: a later stop must not end the process otherwise.
  program.machine.host().DropStops();
  return status;
}

}  // namespace veltra
