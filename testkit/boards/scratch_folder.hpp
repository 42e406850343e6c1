// A scratch folder of one's own, for the tests, the fuzzers and the tools that write boards.
#pragma once

#include <filesystem>

namespace veltra::testkit {

// Where a scratch folder is made: under the system's temporary directory, or in memory
// (/dev/shm) when the host has it, for large files copied and compared many times.
enum class FolderPlace { kTemporaryDirectory, kMemoryIfPossible };

// A scratch folder of its own, removed with its contents when the object goes. Short enough
// to be stored as a user-file directory.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(FolderPlace place = FolderPlace::kTemporaryDirectory);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace veltra::testkit
