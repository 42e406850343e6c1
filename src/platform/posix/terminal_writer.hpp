// Output to the terminal that never blocks: what a stalled terminal (a frozen remote session)
// does not take at once stays with the caller, and the program goes on.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/posix/owned_descriptor.hpp"

namespace veltra::platform {

class TerminalWriter {
 public:
  // The terminal behind `fd` is opened a second time, non-blocking, so that the flag stays off
  // the descriptor the program shares with its shell. Where that cannot be done the flag is
  // set on `fd` itself, and cleared again when the writer goes.
  explicit TerminalWriter(int fd);
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;
  ~TerminalWriter();

  // Writes what the terminal takes now; the count taken. A terminal that has gone takes
  // everything, so that nothing waits for it.
  std::size_t WriteSome(std::string_view bytes);
  // For waiting until the terminal takes more.
  int fd() const { return fd_; }

 private:
  OwnedDescriptor reopened_;
  int fd_;
  int flags_to_restore_ = -1;
};

}  // namespace veltra::platform
