/*
 * Empties the latch of its kept stop, by exception or by return value.
 */
#include "platform/stop_latch.hpp"

#include "platform/failure.hpp"

namespace veltra::platform {

void StopLatch::Raise() {
  // The latch is already empty when this throws, so one stop is not raised twice.
  if (std::optional<int> stop = Release()) throw Interrupted(*stop);
}

std::optional<int> StopLatch::Release() {
  std::optional<int> stop = kept_;
  kept_.reset();
  return stop;
}

}  // namespace veltra::platform
