// The host's lock file against a second VELTRA: held until it goes and then removed, a file at
// its path used only if a VELTRA made it, and one a VELTRA left behind taken over.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/journal_host.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra {
namespace {

namespace fs = std::filesystem;

struct LockFolder {
  testkit::TemporaryFolder folder;
  std::string user_file = platform::PathInFolder(folder.path().string(), "ALLUSERS.DAT");
  std::string lock = user_file + ".veltra-lock";
  LockFolder() { testkit::WriteFileBytes(user_file, "the board's users"); }
};

// Whether another VELTRA holds the lock file at the path: on a host whose lock is the open, it
// cannot be opened; on one whose lock is taken after the open, it cannot be locked.
bool HeldByAnother(platform::JournalHost& host, const LockFolder& at) {
  platform::OpenedLockFile opened = host.OpenLockFile(at.lock, at.user_file);
  if (opened.held_by_another) return true;
  return opened.file && opened.file->TryLock().held_by_another;
}

// Made, locked and named by its path; another open of it finds it held; once it goes as a held
// lock goes, no path names it and the next VELTRA makes a new one.
TEST(HostLockFile, IsHeldUntilItGoesAndRemovedBeforeItIsLetGo) {
  LockFolder at;
  platform::JournalHost& host = platform::SystemJournalHost();
  platform::OpenedLockFile made = host.OpenLockFile(at.lock, at.user_file);
  ASSERT_TRUE(made.file) << made.error << " " << made.refused;
  ASSERT_EQ(made.file->TryLock().error, 0);
  bool named = false;
  ASSERT_EQ(made.file->StillNamed(named), 0);
  EXPECT_TRUE(named);
  EXPECT_TRUE(fs::exists(at.lock));
  EXPECT_EQ(fs::file_size(at.lock), 0u);
  EXPECT_TRUE(HeldByAnother(host, at));
  auto held = std::make_unique<platform::InstanceLock>(std::move(made.file), at.lock);
  held.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(at.lock)));
  EXPECT_TRUE(testkit::ReadFileBytes(at.user_file) == "the board's users");
  platform::OpenedLockFile next = host.OpenLockFile(at.lock, at.user_file);
  ASSERT_TRUE(next.file);
  EXPECT_FALSE(next.file->TryLock().held_by_another);
}

// A file with two names (one of them the user file's) or a folder at the lock's path is
// refused as it is; the user file is not touched.
TEST(HostLockFile, WhatAVeltraDidNotMakeIsRefusedAndLeftAsItIs) {
  struct Planted {
    const char* what;
    void (*plant)(const LockFolder&);
    const char* refused;
  };
  const Planted planted[] = {
      {"a hard link to the user file",
       [](const LockFolder& at) { fs::create_hard_link(at.user_file, at.lock); },
       "a file with 2 names (a hard link)"},
      {"a folder", [](const LockFolder& at) { fs::create_directory(at.lock); }, "a folder"},
  };
  for (const Planted& thing : planted) {
    SCOPED_TRACE(thing.what);
    LockFolder at;
    thing.plant(at);
    platform::OpenedLockFile opened =
        platform::SystemJournalHost().OpenLockFile(at.lock, at.user_file);
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(opened.refused, thing.refused);
    EXPECT_TRUE(fs::exists(at.lock));
    EXPECT_TRUE(testkit::ReadFileBytes(at.user_file) == "the board's users");
  }
}

// An empty file of this user's only, as a VELTRA killed while it held the lock leaves it, is
// taken over and removed when the lock goes.
TEST(HostLockFile, OneLeftBehindIsTakenOverAndRemoved) {
  LockFolder at;
  testkit::WriteFileBytes(at.lock, "");
  fs::permissions(at.lock, fs::perms::owner_read | fs::perms::owner_write);
  platform::JournalHost& host = platform::SystemJournalHost();
  platform::OpenedLockFile opened = host.OpenLockFile(at.lock, at.user_file);
  ASSERT_TRUE(opened.file) << opened.error << " " << opened.refused;
  ASSERT_EQ(opened.file->TryLock().error, 0);
  EXPECT_TRUE(HeldByAnother(host, at));
  { platform::InstanceLock held(std::move(opened.file), at.lock); }
  EXPECT_FALSE(fs::exists(fs::symlink_status(at.lock)));
}

}  // namespace
}  // namespace veltra
