#include "reports/error_trap.hpp"

#include <string>
#include <utility>

#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "platform/failure.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

constexpr int kWaitSeconds = 15;

// The report is shown: the run ends from wherever it was, in status 1.
[[noreturn]] void EndAfterReport(Program& program) {
  ShutDown(program);
  throw platform::ReportShown(1);
}

// Faults the operator can act on: refused access, a drive not ready, a faulty disk.
[[noreturn]] void ReportDiskError(Program& program, int failure_code) {
  Console& console = program.console;
  console.Locate(22, std::nullopt);
  switch (failure_code) {
    case platform::kPermissionDenied:
      PrintCentred(program.console, "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY");
      break;
    case platform::kDiskNotReady:
      PrintCentred(program.console, "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER");
      break;
    case platform::kDiskMediaError:
      PrintCentred(program.console, "FAULTY FLOPPY DISK - PLEASE USE ANOTHER");
      break;
    default:
      EndAfterReport(program);
  }
  console.SetTextColours(7, 0);
  console.Locate(23, std::nullopt);
  PrintCentred(program.console, "Program will terminate in 15 seconds - or strike any key");
  PauseSeconds(program.machine, kWaitSeconds);
  EndAfterReport(program);
}

}  // namespace

Failure FailureOf(const Program& program, FailureKind kind) {
  Failure failure;
  failure.kind = kind;
  failure.dos_name = program.access.file_name;
  failure.operation = program.access.operation;
  failure.element_index = program.failure.element_index;
  // Only the user file is asked what it is once it is open.
  if (!failure.dos_name.empty() && failure.dos_name == program.run.user_file_path) {
    failure.host_path = program.outcome.user_file.path;
  }
  failure.host_error = program.dos.LastHostError();
  failure.message = program.run.context_message;
  return failure;
}

void ErrorTrap(Program& program, FailureKind kind, std::string account) {
  Failure failure = FailureOf(program, kind);
  failure.account = std::move(account);
  ErrorTrap(program, std::move(failure));
}

void ErrorTrap(Program& program, int failure_number) {
  Failure failure = FailureOf(program, FailureKind::kPlatform);
  failure.failure_number = failure_number;
  ErrorTrap(program, std::move(failure));
}

void ErrorTrap(Program& program, Failure failure) {
  Console& console = program.console;
  // Nothing is written any more: a stop may end the wait below, and the run ends in status 1
  // whatever stops it.
  program.outcome.settled_status = 1;
  const Failure& kept = program.outcome.failure.emplace(std::move(failure));
  const int failure_number = kept.failure_number;
  program.machine.AllowStops();
  ClearRows(program.console, 20, 23);
  console.Locate(20, std::nullopt);
  PlayTone(program.machine, 660);
  PlayTone(program.machine, 550);
  program.failure.failure_code = failure_number;
  if (!kept.message.empty()) {
    console.Locate(20, std::nullopt);
    PrintCentred(program.console, kept.message);
  }
  // The disk errors are numbered from 70 up; those the operator can act on have a line of their
  // own.
  if (failure_number >= platform::kPermissionDenied) ReportDiskError(program, failure_number);
  if (failure_number != 0) {
    console.Locate(21, std::nullopt);
    PrintCentred(program.console, " ++ TRACEBACK:" + NumberText(failure_number));
  }
  console.Locate(22, std::nullopt);
  PrintCentred(program.console, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  console.Locate(23, std::nullopt);
  PrintCentred(program.console, " Program will terminate in 15 seconds - or strike any key ");
  PauseSeconds(program.machine, kWaitSeconds);
  EndAfterReport(program);
}

void ReportFileError(Program& program, FailureKind kind) {
  program.outcome.settled_status = 1;
  Failure failure = FailureOf(program, kind);
  failure.result_code = program.access.result_code;
  const Failure& kept = program.outcome.failure.emplace(std::move(failure));
  ClearRows(program.console, 21, 23);
  program.console.Locate(22, std::nullopt);
  PrintCentred(program.console, "ECode error:" + NumberText(kept.result_code) +
                                    ", Element:" + NumberText(kept.element_index));
  EndAfterReport(program);
}

void CloseOpenBoardFile(Program& program) {
  if (program.access.file_handle == 0) return;
  try {
    program.dos.Close(program.access.file_handle);
  } catch (const platform::AbruptEnd& end) {
    if (end.cause != platform::AbruptEnd::Cause::kPlatformFailure) throw;
    // A device error while closing would end the run in a second report over the first; the
    // close is the last thing the run does with the file and its outcome is not looked at.
  }
  program.access.file_handle = 0;
}

void ShutDown(Program& program) {
  CloseOpenBoardFile(program);
  Console& console = program.console;
  console.Locate(23, 79);
  console.SetTextColours(7, 0);
  console.Write("", true);
  console.ShowCursor(true);
  program.machine.host().Present(program.machine, true);
}

}  // namespace veltra
