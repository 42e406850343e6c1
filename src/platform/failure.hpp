// Run-time failures of the emulated PC platform and the ways a run leaves the program.
#pragma once

namespace veltra::platform {

// A run-time error of the console platform, numbered as the DOS run-time numbers its errors
// (5 illegal function call, 6 overflow, 7 out of memory, 9 subscript out of range,
// 57 device I/O error, 70 permission denied, 71 disk not ready, 72 disk-media error).
struct PlatformFailure {
  int number;
};

inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;

// The operator or the system asked the program to stop (Ctrl-C, SIGINT, SIGTERM, SIGHUP).
// Raised by a host at a moment when stopping leaves every file as it should be.
struct Interrupted {
  int signal_number;
};

}  // namespace veltra::platform
