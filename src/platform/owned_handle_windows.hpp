// One owner for a Win32 handle: the DOS file handles and the console host use it.
#pragma once

#include "platform/win32_windows.hpp"

#include <utility>

namespace veltra::platform {

// Owns one kernel handle (a file, an event) and closes it when it goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes now; the Win32 error of a failed close, 0 when it succeeded or nothing was open.
  DWORD Close() {
    if (!*this) return 0;
    DWORD error = ::CloseHandle(Release()) ? 0 : ::GetLastError();
    return error;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace veltra::platform
