// The pass's view of the user file in the DOS services over POSIX: on a local disk windows are
// shared mappings, a byte is swapped with an atomic compare-and-swap in the mapping, and a page
// that vanished under a window (the file cut, no room on the disk) is a fault counted, not a
// crash. On a network or FUSE file system a window is a copy and a byte is read again and
// written alone with positioned calls, as on a host that maps no files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/dos_posix.hpp"
#include "platform/posix/mapped_window.hpp"

namespace veltra::platform {

namespace {

// The mapping of a window this layer mapped; nullptr for a copy, whose host record is the
// copy's bytes.
MappedWindow* MappingOf(const FileWindow& window) {
  return window.live ? static_cast<MappedWindow*>(window.host.get()) : nullptr;
}

}  // namespace

DosError DosPosix::FileSize(std::uint16_t handle, std::int64_t& size) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(errno);
  size = static_cast<std::int64_t>(info.st_size);
  return dos_error::kNone;
}

DosError DosPosix::OpenWindow(std::uint16_t handle, std::int64_t offset, std::size_t size,
                              FileWindow& window) {
  int fd = handles_.Find(handle);
  if (fd < 0) return dos_error::kInvalidHandle;
  // A device or a pipe has no pages to map; a page of a network or FUSE file system written
  // through a mapping goes back whole, over another machine's writes to the rest of it.
  if (!handles_.PositionOf(handle) || file_system_kind_(fd) == FileSystemKind::kRemote) {
    return Dos::OpenWindow(handle, offset, size, window);
  }
  std::int64_t length = 0;
  if (DosError error = FileSize(handle, length)) return error;
  // Only pages that the file holds now are mapped: a store into the mapping never grows it.
  std::size_t shown = offset >= length ? 0
                                       : static_cast<std::size_t>(std::min<std::int64_t>(
                                             static_cast<std::int64_t>(size), length - offset));
  window = FileWindow{};
  window.handle = handle;
  window.offset = offset;
  if (shown == 0) return dos_error::kNone;
  int error = 0;
  std::shared_ptr<MappedWindow> mapping = MappedWindow::Map(fd, offset, shown, error);
  // A file system that cannot map its files (some network and FUSE ones) is read instead.
  if (!mapping && (error == ENODEV || error == EOPNOTSUPP)) {
    return Dos::OpenWindow(handle, offset, shown, window);
  }
  if (!mapping) return Fail(error);
  window.bytes = mapping->bytes();
  window.size = shown;
  window.live = true;
  if (mapping->writable()) {
    window.in_place = mapping->bytes();
    window.faults = mapping->fault_count();
  }
  window.host = std::move(mapping);
  return dos_error::kNone;
}

void DosPosix::ReadAhead(const FileWindow& window) {
  if (MappedWindow* mapping = MappingOf(window)) mapping->ReadAhead();
}

bool DosPosix::WindowFaulted(const FileWindow& window) {
  const MappedWindow* mapping = MappingOf(window);
  return mapping != nullptr && mapping->faults() != 0;
}

DosError DosPosix::SwapByte(FileWindow& window, std::int64_t offset, std::uint8_t expected,
                            std::uint8_t desired, SwapOutcome& outcome) {
  MappedWindow* mapping = MappingOf(window);
  if (mapping == nullptr) return Dos::SwapByte(window, offset, expected, desired, outcome);
  if (offset < window.offset || offset >= window.offset + static_cast<std::int64_t>(window.size)) {
    return Fail(EINVAL);
  }
  if (!mapping->writable()) return dos_error::kAccessDenied;
  outcome = SwapMappedByte(mapping->bytes() + (offset - window.offset), *mapping->fault_count(),
                           expected, desired);
  return dos_error::kNone;
}

}  // namespace veltra::platform
