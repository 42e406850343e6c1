// Run-time failures of the emulated PC platform and the ways a run leaves the program.
#pragma once

namespace veltra::platform {

// The program's one exception: the run ends from deep inside, unwinding to the entry, which
// alone ends the run on it. Every other end of a run is returned.
struct AbruptEnd {
  enum class Cause {
    // A run-time error of the console platform, numbered as the DOS run-time numbers its
    // errors (5 illegal function call, 6 overflow, 7 out of memory, 9 subscript out of range,
    // 57 device I/O error, 70 permission denied, 71 disk not ready, 72 disk-media error): the
    // entry enters the error trap with it.
    kPlatformFailure,
    // The operator or the system asked the program to stop (Ctrl-C, SIGINT, SIGTERM, SIGHUP),
    // raised by a host at a moment when stopping leaves every file as it should be.
    kStop,
    // An error report is on the screen and the run is shut down: it ends in that status.
    kReportShown,
  };
  Cause cause;
  int number;  // the failure number, the stop's signal number, or the report's exit status
};

constexpr AbruptEnd PlatformFailure(int number) {
  return {AbruptEnd::Cause::kPlatformFailure, number};
}
constexpr AbruptEnd Interrupted(int signal_number) {
  return {AbruptEnd::Cause::kStop, signal_number};
}
constexpr AbruptEnd ReportShown(int exit_status) {
  return {AbruptEnd::Cause::kReportShown, exit_status};
}

inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;

}  // namespace veltra::platform
