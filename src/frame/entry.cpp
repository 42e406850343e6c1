#include "frame/entry.hpp"

#include <new>
#include <stdexcept>

#include "errors/error_trap.hpp"
#include "frame/main_sequence.hpp"
#include "platform/failure.hpp"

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

// Every fault of the run enters the error trap with its run-time error number.
[[noreturn]] void RunTrapped(Program& program) {
  try {
    StartUp(program);
    RunMainSequence(program);
  } catch (const platform::PlatformFailure& failure) {
    ErrorTrap(program, failure.number);
  } catch (const std::bad_alloc&) {
    ErrorTrap(program, platform::kOutOfMemory);
  } catch (const std::length_error&) {
    ErrorTrap(program, platform::kOutOfMemory);
  } catch (const std::out_of_range&) {
    ErrorTrap(program, platform::kSubscriptOutOfRange);
  }
}

}  // namespace

int RunProgram(Program& program) {
  try {
    RunTrapped(program);
  } catch (const ProgramEnd& end) {
    return end.exit_status;
  } catch (const platform::Interrupted& stop) {
    EndAbruptly(program);
    return 128 + stop.signal_number;
  } catch (const platform::PlatformFailure&) {
    // A fault inside the error report itself: end without a second report.
    EndAbruptly(program);
    return 1;
  }
}

}  // namespace veltra
