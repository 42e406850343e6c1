// On any POSIX system: the exact monotonic clock, the same clock steady_clock reads.
#include <time.h>

#include "platform/posix/terminal_clock.hpp"

namespace veltra::platform {

std::chrono::steady_clock::time_point CoarseNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                               std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace veltra::platform
