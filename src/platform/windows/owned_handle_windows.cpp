/*
 * Closes a handle at most once: Release leaves the invalid value behind, so a second Close finds
 * nothing open and returns 0.
 */
#include "platform/windows/owned_handle_windows.hpp"

#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

OwnedHandle::operator bool() const {
  return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

OwnedHandle::Handle OwnedHandle::Invalid() {
  return INVALID_HANDLE_VALUE;
}

unsigned long OwnedHandle::Close() {
  if (!*this) return 0;
  return ::CloseHandle(Release()) ? 0 : ::GetLastError();
}

}  // namespace veltra::platform
