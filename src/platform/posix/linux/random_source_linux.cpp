// The system's random source on Linux: getrandom, which waits only until the kernel's pool
// was first filled at boot, and is never cut short for a request this small but by a signal.
#include <sys/random.h>

#include <cerrno>

#include "platform/journal_host.hpp"

namespace veltra::platform {

int HostJournal::FillRandom(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    ssize_t got = ::getrandom(into.data(), into.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    into = into.subspan(static_cast<std::size_t>(got));
  }
  return 0;
}

}  // namespace veltra::platform
