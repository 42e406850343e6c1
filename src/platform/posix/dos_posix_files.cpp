// File handles of the DOS services over POSIX: open, close, read, write, seek and commit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>

#include "platform/dos_open_mode.hpp"
#include "platform/posix/dos_attributes.hpp"
#include "platform/posix/dos_posix.hpp"

namespace veltra::platform {

namespace {

int OpenFlags(DosAccess access) {
  switch (access) {
    case DosAccess::kRead:
      return O_RDONLY;
    case DosAccess::kWrite:
      return O_WRONLY;
    case DosAccess::kReadWrite:
      break;
  }
  return O_RDWR;
}

// The write that a full disk cuts short: DOS answers with the bytes written so far.
bool IsDiskFull(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG;
}

}  // namespace

DosError DosPosix::Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  // Sharing has no meaning on POSIX: other programs keep every right to the file.
  std::optional<DosOpenMode> open_mode = DecodeOpenMode(mode);
  if (!open_mode) return dos_error::kInvalidAccessMode;
  DosAccess access = open_mode->access;
  if (ParseDosName(name).components.empty()) return dos_error::kFileNotFound;
  last_host_error_ = 0;
  HostPath file = Resolve(name, MustExist::kWhole);
  if (file.error != dos_error::kNone) return file.error;

  struct stat info {};
  if (::stat(file.path.c_str(), &info) != 0) return Fail(errno);
  // DOS calls both cases access denied; the host's reason is kept for the summary.
  if (S_ISDIR(info.st_mode)) {
    last_host_error_ = EISDIR;
    return dos_error::kAccessDenied;
  }
  if (access != DosAccess::kRead && IsReadOnlyOnHost(file.path, info)) {
    last_host_error_ = EACCES;
    return dos_error::kAccessDenied;
  }
  // Non-blocking only while opening, so that a pipe without a writer cannot hang the open.
  int fd = ::open(file.path.c_str(), OpenFlags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(errno);
  OwnedDescriptor descriptor(fd);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);

  // What was opened decides how it is read, whatever the name pointed at a moment before.
  struct stat opened_info {};
  if (::fstat(fd, &opened_info) != 0) return Fail(errno);
  std::uint16_t opened = handles_.Add(std::move(descriptor), S_ISREG(opened_info.st_mode));
  if (opened == 0) return dos_error::kTooManyOpenFiles;
  opened_as_[opened] = file.path;
  handle = opened;
  return dos_error::kNone;
}

DosError DosPosix::Close(std::uint16_t handle) {
  OwnedDescriptor descriptor = handles_.Remove(handle);
  opened_as_.erase(handle);
  if (!descriptor) return dos_error::kInvalidHandle;
  if (name_check_.handle == handle) name_check_ = NameCheck{};
  int error_number = descriptor.Close();
  // Linux has released the descriptor even when close was interrupted.
  if (error_number == 0 || error_number == EINTR) return dos_error::kNone;
  return Fail(error_number);
}

namespace {

// Moves a whole buffer in as many host calls as it takes: `move(data, size, offset)` is one
// pread/pwrite at the kept position, or read/write at the host's own (offset < 0). The end of
// the file ends a read early; a full disk ends a write early, which DOS reports as a short
// count rather than a failure, and `cut_short_by` tells why. Gives the errno of a failed call.
template <typename Data, typename Move>
std::optional<int> MoveWhole(std::span<Data> buffer, FilePosition* position, bool writing,
                             std::size_t& transferred, int& cut_short_by, Move move) {
  std::size_t done = 0;
  cut_short_by = 0;
  while (done < buffer.size()) {
    ssize_t count = move(buffer.data() + done, buffer.size() - done,
                         position ? static_cast<off_t>(position->at) : off_t{-1});
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && writing && IsDiskFull(errno)) {
      cut_short_by = errno;
      break;
    }
    if (count < 0) return errno;
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
    if (position) position->MoveTo(position->at + count);
  }
  transferred = done;
  return std::nullopt;
}

}  // namespace

DosError DosPosix::TransferFailure(int error_number) {
  // The handle is open, so EBADF means it was not opened for this direction.
  return error_number == EBADF ? dos_error::kAccessDenied : Fail(error_number);
}

DosError DosPosix::Read(std::uint16_t handle, std::span<char> buffer, std::size_t& transferred) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  last_host_error_ = 0;
  int cut_short_by = 0;
  auto failed =
      MoveWhole(buffer, handles_.PositionOf(handle), false, transferred, cut_short_by,
                [fd](char* data, std::size_t size, off_t offset) {
                  return offset >= 0 ? ::pread(fd, data, size, offset) : ::read(fd, data, size);
                });
  return failed ? TransferFailure(*failed) : dos_error::kNone;
}

DosError DosPosix::Write(std::uint16_t handle, std::span<const char> buffer,
                         std::size_t& transferred) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  last_host_error_ = 0;
  int cut_short_by = 0;
  auto failed =
      MoveWhole(buffer, handles_.PositionOf(handle), true, transferred, cut_short_by,
                [fd](const char* data, std::size_t size, off_t offset) {
                  return offset >= 0 ? ::pwrite(fd, data, size, offset) : ::write(fd, data, size);
                });
  // The short count is what DOS reports; the reason stays for the summary.
  last_host_error_ = cut_short_by;
  return failed ? TransferFailure(*failed) : dos_error::kNone;
}

DosError DosPosix::ReadAt(std::uint16_t handle, std::int64_t offset, std::span<char> buffer,
                          std::size_t& transferred) {
  FilePosition* kept = handles_.PositionOf(handle);
  // A device or pipe has no positions to read at: the move is its own request.
  if (!kept) return Dos::ReadAt(handle, offset, buffer, transferred);
  if (offset < 0) return Fail(EINVAL);  // what lseek says to a move before the start
  kept->MoveTo(offset);
  return Read(handle, buffer, transferred);
}

DosError DosPosix::WriteAt(std::uint16_t handle, std::int64_t offset, std::span<const char> buffer,
                           std::size_t& transferred) {
  FilePosition* kept = handles_.PositionOf(handle);
  if (!kept) return Dos::WriteAt(handle, offset, buffer, transferred);
  if (offset < 0) return Fail(EINVAL);
  kept->MoveTo(offset);
  return Write(handle, buffer, transferred);
}

DosError DosPosix::Seek(std::uint16_t handle, std::int64_t offset, SeekMethod method,
                        std::int64_t& position) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  int whence = method == SeekMethod::kFromStart     ? SEEK_SET
               : method == SeekMethod::kFromCurrent ? SEEK_CUR
                                                    : SEEK_END;
  FilePosition* kept = handles_.PositionOf(handle);
  if (kept && method != SeekMethod::kFromEnd) {
    // Reads and writes of a kept file never use the host's own position, so a move from the
    // current position is made from the kept one; an overflow is what lseek refuses as invalid.
    std::int64_t target = offset;
    if (method == SeekMethod::kFromCurrent && __builtin_add_overflow(kept->at, offset, &target)) {
      return Fail(EINVAL);
    }
    if (target >= 0 && target <= kept->reached) {
      kept->MoveTo(target);
      position = target;
      return dos_error::kNone;
    }
    offset = target;
    whence = SEEK_SET;
  }
  off_t moved = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (moved < 0) return Fail(errno);
  position = static_cast<std::int64_t>(moved);
  if (kept) kept->MoveTo(position);
  return dos_error::kNone;
}

DosError DosPosix::Commit(std::uint16_t handle) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  if (::fsync(fd) == 0) return dos_error::kNone;
  // A device or pipe has nothing to commit.
  if (errno == EINVAL || errno == EROFS) return dos_error::kNone;
  return Fail(errno);
}

}  // namespace veltra::platform
