// One owner for a host file descriptor: the DOS file handles and the terminal host use it.
#pragma once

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

}  // namespace veltra::platform
