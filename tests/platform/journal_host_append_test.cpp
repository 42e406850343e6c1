// The host's journal file: what it was given is in the file as soon as Append returns, for
// any reader (so a run killed at once leaves it), across the stretches the host makes the file
// longer by, and a finished file ends with the last byte appended.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/journal_host.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra {
namespace {

// A journal file the host creates in a scratch folder.
class HostAppendFile : public ::testing::Test {
 protected:
  std::unique_ptr<platform::AppendFile> Create(const char* name) {
    path_ = platform::PathInFolder(folder_.path().string(), name);
    return platform::SystemJournalHost().CreateAppendFile(path_, error_);
  }

  testkit::TemporaryFolder folder_;
  std::string path_;
  int error_ = -1;
};

TEST_F(HostAppendFile, AppendedBytesAreInTheFileAtOnceAndAFinishedFileEndsWithThem) {
  std::unique_ptr<platform::AppendFile> file = Create("run.vjournal");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(error_, 0);
  const std::string& path = path_;
  // Pieces of uneven sizes, three and a half MiB in all: several times what a host makes the
  // file longer by at once, the pieces falling across those edges.
  std::string appended;
  for (std::size_t piece = 1; appended.size() < 3'500'000; piece = piece * 7 % 100'003) {
    std::string bytes(piece, '\0');
    for (std::size_t i = 0; i < piece; ++i) {
      bytes[i] = static_cast<char>('a' + (appended.size() + i) % 23);
    }
    ASSERT_EQ(file->Append(bytes), 0);
    appended += bytes;
  }
  ASSERT_EQ(file->Sync(), 0);
  const std::string before_finish = testkit::ReadFileBytes(path);
  ASSERT_GE(before_finish.size(), appended.size());
  EXPECT_TRUE(before_finish.compare(0, appended.size(), appended) == 0);
  ASSERT_EQ(file->Finish(), 0);
  file.reset();
  EXPECT_TRUE(testkit::ReadFileBytes(path) == appended);
}

// Bytes stored into the room the file gives are in the file before any other call, across
// rooms that fall over the stretches the file grows by; what it keeps is what Keep said, and a
// positioned write lands over bytes kept before.
TEST_F(HostAppendFile, StoredBytesAreInTheFileAtOnceAndItKeepsWhatItIsTold) {
  std::unique_ptr<platform::AppendFile> file = Create("room.vjournal");
  ASSERT_NE(file, nullptr);
  const std::string& path = path_;
  std::string kept = "header\n";
  ASSERT_EQ(file->Append(kept), 0);
  for (std::size_t piece = 3; kept.size() < 1'200'000; piece = piece * 5 % 70'001 + 11) {
    std::span<char> room;
    ASSERT_EQ(file->Room(piece, room), 0);
    ASSERT_GE(room.size(), piece);
    std::string bytes(piece, '\0');
    for (std::size_t i = 0; i < piece; ++i)
      bytes[i] = static_cast<char>('A' + (kept.size() + i) % 26);
    std::memcpy(room.data(), bytes.data(), piece);
    // Stored, kept or not: a run killed now leaves them.
    const std::string now = testkit::ReadFileBytes(path);
    ASSERT_GE(now.size(), kept.size() + piece);
    ASSERT_TRUE(now.compare(kept.size(), piece, bytes) == 0) << kept.size();
    file->Keep(piece);
    kept += bytes;
  }
  ASSERT_EQ(file->WriteAt(2, std::string("AD")), 0);
  kept.replace(2, 2, "AD");
  EXPECT_TRUE(testkit::ReadFileBytes(path).compare(0, kept.size(), kept) == 0);
  ASSERT_EQ(file->Finish(), 0);
  file.reset();
  EXPECT_TRUE(testkit::ReadFileBytes(path) == kept);
}

TEST_F(HostAppendFile, AFileFinishedWithNothingAppendedIsEmpty) {
  std::unique_ptr<platform::AppendFile> file = Create("trial.vjournal");
  ASSERT_NE(file, nullptr);
  const std::string& path = path_;
  ASSERT_EQ(file->Finish(), 0);
  file.reset();
  EXPECT_EQ(testkit::ReadFileBytes(path), "");
}

}  // namespace
}  // namespace veltra
