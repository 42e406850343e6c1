/*
 * Hands out DOS handle numbers that index three parallel arrays, where a non-empty descriptor
 * marks the handle as open.
 */
#include "platform/posix/dos_handles.hpp"

#include <utility>

namespace veltra::platform {

std::uint16_t HandleTable::Add(OwnedDescriptor descriptor, bool regular_file) {
  for (std::uint16_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (!descriptors_[handle]) {
      descriptors_[handle] = std::move(descriptor);
      // Remove leaves the old position in place, so a reused handle has to be reset to 0 here.
      positions_[handle] = {};
      position_kept_[handle] = regular_file;
      return handle;
    }
  }
  return 0;
}

int HandleTable::Find(std::uint16_t handle) const {
  if (handle >= kHandleCount) return -1;
  return descriptors_[handle].get();
}

FilePosition* HandleTable::PositionOf(std::uint16_t handle) {
  if (handle >= kHandleCount || !descriptors_[handle] || !position_kept_[handle]) return nullptr;
  return &positions_[handle];
}

OwnedDescriptor HandleTable::Remove(std::uint16_t handle) {
  // The standard handles 0-4 give an empty descriptor here, just as numbers past the table do.
  if (handle < kFirstFileHandle || handle >= kHandleCount) return {};
  return std::move(descriptors_[handle]);
}

}  // namespace veltra::platform
