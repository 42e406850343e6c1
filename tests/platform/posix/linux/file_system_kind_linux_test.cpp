// On Linux the file system's type tells a local one from one shared over a network: /proc is
// the kernel's own, and a descriptor that names no file cannot be told, so it is taken for one
// whose pages another machine may share.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/posix/file_system_kind.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::platform {
namespace {

TEST(FileSystemKind, TheKernelsOwnFilesAreLocalAndAnUnknownFileIsNot) {
  OwnedDescriptor proc(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(proc);
  EXPECT_EQ(FileSystemKindOf(proc.get()), FileSystemKind::kLocal);
  EXPECT_EQ(FileSystemKindOf(-1), FileSystemKind::kRemote);
}

}  // namespace
}  // namespace veltra::platform
