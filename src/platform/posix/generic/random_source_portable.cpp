// The system's random source on any POSIX host: getentropy, at most 256 bytes a call.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/journal_host.hpp"

namespace veltra::platform {

int HostJournal::FillRandom(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    std::size_t part = std::min<std::size_t>(into.size(), 256);
    if (::getentropy(into.data(), part) != 0) return errno;
    into = into.subspan(part);
  }
  return 0;
}

}  // namespace veltra::platform
