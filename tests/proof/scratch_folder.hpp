// A scratch folder in memory (/dev/shm) when the host has one, else in the temporary
// directory: a large user file copied and compared many times costs no disk there, and the
// commit at the end of a run has nothing to wait for. Removed with its contents at the end.
#pragma once

#include <filesystem>

namespace veltra::proof {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace veltra::proof
