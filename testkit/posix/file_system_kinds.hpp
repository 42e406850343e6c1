// Both kinds of file system a POSIX pass and undo work on, for tests that run a case on each: a
// local disk, where the user file is mapped, and what the program takes for a network one,
// where it reads copies and writes each byte with a positioned write.
#pragma once

#include "platform/posix/file_system_kind.hpp"
#include "testkit/board_run.hpp"

namespace veltra::testkit {

inline constexpr platform::FileSystemKind kFileSystemKinds[] = {platform::FileSystemKind::kLocal,
                                                                platform::FileSystemKind::kRemote};

inline const char* FileSystemKindName(platform::FileSystemKind kind) {
  return kind == platform::FileSystemKind::kLocal ? "local" : "remote";
}

// The run's DOS services take every file to be on a file system of that kind.
inline void OnFileSystem(BoardRun& run, platform::FileSystemKind kind) {
  run.host_dos.SetFileSystemProbe([kind](int) { return kind; });
}

}  // namespace veltra::testkit
