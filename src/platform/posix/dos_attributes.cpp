/*
 * Combines a stat result the caller already has, the entry's name and an access check into one DOS
 * attribute byte.
 */
#include "platform/posix/dos_attributes.hpp"

#include <unistd.h>

#include "platform/dos.hpp"

namespace veltra::platform {

bool IsReadOnlyOnHost(const std::string& host_path, const struct stat& info) {
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  // The access call catches what the permission bits do not show, such as a read-only file system
  // or a file that another user alone may write.
  return (info.st_mode & kAnyWrite) == 0 || ::access(host_path.c_str(), W_OK) != 0;
}

std::uint8_t HostAttributes(const std::string& host_path, std::string_view name,
                            const struct stat& info) {
  std::uint8_t attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= attribute::kDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes |= attribute::kArchive;
  } else {
    attributes |= attribute::kSystem;
  }
  if (!name.empty() && name.front() == '.') attributes |= attribute::kHidden;
  if (IsReadOnlyOnHost(host_path, info)) attributes |= attribute::kReadOnly;
  return attributes;
}

}  // namespace veltra::platform
