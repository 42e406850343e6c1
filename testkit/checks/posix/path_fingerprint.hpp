// What a path names, told without following a link or opening a FIFO: its kind and rights,
// inode, number of names, owner, and the link's target or the file's bytes. Two fingerprints
// that are equal say that nothing at the path was changed, moved or written into.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testkit/boards/file_bytes.hpp"

namespace veltra::testkit {

inline std::string PathFingerprint(const std::filesystem::path& path) {
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) return "nothing";
  std::string print = std::to_string(found.st_mode) + " " + std::to_string(found.st_ino) + " " +
                      std::to_string(found.st_nlink) + " " + std::to_string(found.st_uid) + " ";
  if (S_ISLNK(found.st_mode)) return print + std::filesystem::read_symlink(path).string();
  if (S_ISREG(found.st_mode)) return print + ReadFileBytes(path);
  return print;
}

}  // namespace veltra::testkit
