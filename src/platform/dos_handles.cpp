/*
 * Handle numbers index the array directly and an empty slot counts as free, so Add scans upwards
 * from 5 and can never hand out a standard device's number.
 */
#include "platform/dos_handles.hpp"

#include <utility>

namespace veltra::platform {

std::uint16_t HandleTable::Add(OwnedDescriptor descriptor) {
  for (std::uint16_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (!descriptors_[handle]) {
      descriptors_[handle] = std::move(descriptor);
      return handle;
    }
  }
  // No file handle is below 5, so 0 cannot be mistaken for one.
  return 0;
}

int HandleTable::Find(std::uint16_t handle) const {
  if (handle >= kHandleCount) return -1;
  return descriptors_[handle].get();
}

OwnedDescriptor HandleTable::Remove(std::uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount) return {};
  return std::move(descriptors_[handle]);
}

}  // namespace veltra::platform
