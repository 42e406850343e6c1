// The lock files a VELTRA may leave under a folder: its own beside a user file
// ("….veltra-lock") and those in a state folder ("veltra-<device>-<inode>.lock").
#pragma once

#include <filesystem>
#include <vector>

namespace veltra::testkit {

inline std::vector<std::filesystem::path> LockFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::filesystem::path extension = entry.path().extension();
    if (extension == ".veltra-lock" || extension == ".lock") found.push_back(entry.path());
  }
  return found;
}

}  // namespace veltra::testkit
