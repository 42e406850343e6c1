// What an open handle of the DOS services over POSIX is on: a regular file or not, and whether
// a name still leads to that very file.
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/dos_posix.hpp"
#include "platform/posix/opened_path.hpp"

namespace veltra::platform {

DosError DosPosix::IsDiskFile(std::uint16_t handle, bool& disk_file) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(errno);
  disk_file = S_ISREG(info.st_mode);
  return dos_error::kNone;
}

DosError DosPosix::NamesOpenFile(std::string_view name, std::uint16_t handle, bool& same) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  // The pass asks again and again: while the host path the name led to last time still leads
  // to the open file, one stat says so, without walking the DOS name again.
  NameCheck& known = name_check_;
  if (known.handle == handle && known.name == name) {
    struct stat named {};
    if (::stat(known.path.c_str(), &named) == 0 && named.st_dev == known.device &&
        named.st_ino == known.inode) {
      same = true;
      return dos_error::kNone;
    }
  }
  known = NameCheck{};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return Fail(errno);
  same = false;
  // No name leads to the open file any more: it was removed, or another was renamed over it.
  if (opened.st_nlink == 0) return dos_error::kNone;
  HostPath file = Resolve(name, MustExist::kWhole);
  if (file.error == dos_error::kFileNotFound || file.error == dos_error::kPathNotFound) {
    return dos_error::kNone;
  }
  if (file.error != dos_error::kNone) return file.error;
  struct stat named {};
  if (::stat(file.path.c_str(), &named) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? dos_error::kNone : Fail(errno);
  }
  // Another file under the name, even one with the same bytes, is not the file written to.
  same = named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  if (same) known = {handle, std::string(name), file.path, opened.st_dev, opened.st_ino};
  return dos_error::kNone;
}

DosError DosPosix::DescribeOpenFile(std::uint16_t handle, OpenFileFacts& facts) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return Fail(errno);
  auto named = opened_as_.find(handle);
  facts.path = OpenedFilePath(fd, named == opened_as_.end() ? std::string() : named->second);
  facts.device = static_cast<std::uint64_t>(opened.st_dev);
  facts.inode = static_cast<std::uint64_t>(opened.st_ino);
  facts.size = static_cast<std::int64_t>(opened.st_size);
  return dos_error::kNone;
}

}  // namespace veltra::platform
