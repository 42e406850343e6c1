/*
 * Measures elapsed time on a coarse and an exact clock; both must reach the span.
 */
#include "platform/stop_clocks.hpp"

#include "platform/posix/terminal_clock.hpp"

namespace veltra::platform {

StopClocks ReadStopClocks() {
  return {CoarseNow(), std::chrono::steady_clock::now()};
}

bool StopClocksMovedOn(const StopClocks& since, std::chrono::milliseconds span) {
  // While the cheap clock falls short, the exact one is not read.
  return CoarseNow() - since.interactive >= span &&
         std::chrono::steady_clock::now() - since.steady >= span;
}

bool StopRequestWaiting() {
  return false;
}

}  // namespace veltra::platform
