#include "platform/dos_handles.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace veltra::platform {

OwnedDescriptor::~OwnedDescriptor() {
  Close();
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int OwnedDescriptor::Release() {
  return std::exchange(fd_, -1);
}

int OwnedDescriptor::Close() {
  if (fd_ < 0) return 0;
  // The descriptor is gone even when close reports an error, so it is never closed twice.
  int result = ::close(Release());
  return result == 0 ? 0 : errno;
}

std::uint16_t HandleTable::Add(OwnedDescriptor descriptor) {
  for (std::uint16_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
    if (!descriptors_[handle]) {
      descriptors_[handle] = std::move(descriptor);
      return handle;
    }
  }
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
