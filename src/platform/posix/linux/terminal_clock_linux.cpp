// On Linux: the monotonic clock as the kernel last ticked it, read without a system call and
// far cheaper than the exact one; a few milliseconds fine, which is all a frame cap of 30 a
// second needs.
#include <time.h>

#include "platform/posix/terminal_clock.hpp"

namespace veltra::platform {

std::chrono::steady_clock::time_point CoarseNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                               std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace veltra::platform
