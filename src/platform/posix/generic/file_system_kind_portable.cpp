// POSIX itself cannot tell a local file system from a network one (statvfs carries no such
// flag), so the portable form takes every file system for one whose pages may be shared with
// another machine: the pass then writes each byte with a positioned write, which is right
// everywhere, where a shared mapping is right only on a local disk.
#include "platform/posix/file_system_kind.hpp"

namespace veltra::platform {

FileSystemKind FileSystemKindOf(int /*fd*/) {
  return FileSystemKind::kRemote;
}

}  // namespace veltra::platform
