// One owner for a Win32 handle: the DOS file handles and the console host use it. Declared
// without windows.h (a HANDLE is a void*), so that code including the DOS services over Win32
// does not get the macros of windows.h.
#pragma once

#include <utility>

namespace veltra::platform {

// Owns one kernel handle (a file, an event) and closes it when it goes.
class OwnedHandle {
 public:
  using Handle = void*;

  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : handle_(handle) {}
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

  Handle get() const { return handle_; }
  // Open: neither null nor INVALID_HANDLE_VALUE (all bits set).
  explicit operator bool() const;
  Handle Release() { return std::exchange(handle_, Invalid()); }
  // Closes now; the Win32 error of a failed close, 0 when it succeeded or nothing was open.
  unsigned long Close();

 private:
  static Handle Invalid();
  Handle handle_ = Invalid();
};

}  // namespace veltra::platform
