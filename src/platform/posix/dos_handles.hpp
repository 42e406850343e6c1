// The DOS file handles of the emulated PC and the host descriptors behind them.
#pragma once

#include <cstdint>

#include "platform/dos_open_mode.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::platform {

// The file position of a handle on a regular file, kept here rather than in the kernel so
// that reads and writes go by pread and pwrite and a walk through the file needs no
// lseek. `reached` is the furthest position the host has accepted, by a seek or a transfer:
// a seek back to any place up to it cannot fail, so it needs no lseek to be checked either.
struct FilePosition {
  std::int64_t at = 0;
  std::int64_t reached = 0;

  void MoveTo(std::int64_t position) {
    at = position;
    if (position > reached) reached = position;
  }
};

// The open files by DOS handle, each with its host descriptor.
class HandleTable {
 public:
  // The lowest free handle now owning the descriptor, or 0 when every handle is taken (the
  // descriptor is then closed). The position of a regular file is kept by the table, from 0;
  // any other file (a device, a pipe) moves by the host's own position.
  std::uint16_t Add(OwnedDescriptor descriptor, bool regular_file = false);
  // The descriptor of an open handle, -1 for any other number.
  int Find(std::uint16_t handle) const;
  // The kept position of an open handle on a regular file; nullptr for any other handle.
  FilePosition* PositionOf(std::uint16_t handle);
  // Takes the descriptor out of the table; empty when the handle was not open.
  OwnedDescriptor Remove(std::uint16_t handle);

 private:
  struct Slot {
    OwnedDescriptor descriptor;
    FilePosition position;
    bool position_kept = false;
    bool open() const { return static_cast<bool>(descriptor); }
  };
  DosHandleSlots<Slot> slots_;
};

}  // namespace veltra::platform
