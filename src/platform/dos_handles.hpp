// The DOS file handles of the emulated PC and the host descriptors behind them.
#pragma once

#include <array>
#include <cstdint>

namespace veltra::platform {

// Owns one host file descriptor and closes it when it goes.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor();
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.Release()) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();
  // Closes now; the errno of a failed close, 0 when it succeeded.
  int Close();

 private:
  int fd_ = -1;
};

// Handles 0-4 belong to the standard devices, so files get 5 and up, as under DOS.
class HandleTable {
 public:
  static constexpr std::uint16_t kFirstFileHandle = 5;
  static constexpr std::uint16_t kHandleCount = 255;

  // The lowest free handle now owning the descriptor, or 0 when every handle is taken (the
  // descriptor is then closed).
  std::uint16_t Add(OwnedDescriptor descriptor);
  // The descriptor of an open handle, -1 for any other number.
  int Find(std::uint16_t handle) const;
  // Takes the descriptor out of the table; empty when the handle was not open.
  OwnedDescriptor Remove(std::uint16_t handle);

 private:
  std::array<OwnedDescriptor, kHandleCount> descriptors_{};
};

}  // namespace veltra::platform
