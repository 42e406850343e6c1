#include "platform/posix/owned_descriptor.hpp"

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

}  // namespace veltra::platform
