#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.hpp"

namespace veltra::platform {

namespace {

// Whether the descriptor was closed; a closed one is given the null device (open takes the
// lowest free number, which is this one once those below it are open).
bool FillIfClosed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) ::close(opened);
  return true;
}

}  // namespace

StandardStreams GuardStandardStreams() {
  FillIfClosed(STDIN_FILENO);
  StandardStreams streams;
  streams.output_closed = FillIfClosed(STDOUT_FILENO);
  streams.error_closed = FillIfClosed(STDERR_FILENO);
  return streams;
}

}  // namespace veltra::platform
