// The portable form cannot tell a local file system from a network one, so it takes every file
// for one whose pages another machine may share: the pass then maps nothing.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/posix/file_system_kind.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::platform {
namespace {

TEST(FileSystemKind, EveryFileIsTakenForOneOfASharedFileSystem) {
  OwnedDescriptor proc(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(proc);
  EXPECT_EQ(FileSystemKindOf(proc.get()), FileSystemKind::kRemote);
}

}  // namespace
}  // namespace veltra::platform
