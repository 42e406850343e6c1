/*
 * Output goes to one non-blocking descriptor chosen at construction: a fresh open of the
 * terminal's device, or the caller's own descriptor with its flags changed for the writer's
 * lifetime.
 */
#include "platform/posix/terminal_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace veltra::platform {

namespace {

int ReopenNonBlocking(int fd) {
  char path[256];
  // A descriptor that is no terminal ends here, and the constructor then falls back to changing
  // its flags.
  if (::ttyname_r(fd, path, sizeof path) != 0) return -1;
  return ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

TerminalWriter::TerminalWriter(int fd) : reopened_(ReopenNonBlocking(fd)), fd_(fd) {
  if (reopened_) {
    fd_ = reopened_.get();
    return;
  }
  int flags = ::fcntl(fd, F_GETFL);
  // When O_NONBLOCK was already set, flags_to_restore_ stays -1 and the destructor leaves the
  // descriptor alone.
  if (flags >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
    flags_to_restore_ = flags;
  }
}

TerminalWriter::~TerminalWriter() {
  if (flags_to_restore_ >= 0) ::fcntl(fd_, F_SETFL, flags_to_restore_);
}

std::size_t TerminalWriter::WriteSome(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    ssize_t written = ::write(fd_, bytes.data() + taken, bytes.size() - taken);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return bytes.size();  // the terminal hung up: nothing more can reach it
    }
  }
  return taken;
}

}  // namespace veltra::platform
