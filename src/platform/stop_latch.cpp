#include "platform/stop_latch.hpp"

#include "platform/failure.hpp"

namespace veltra::platform {

bool StopLatch::LookDue(Clock::time_point now) {
  if (now - last_look_ < kLookInterval) return false;
  last_look_ = now;
  return true;
}

void StopLatch::Raise() {
  if (std::optional<int> stop = Release()) throw Interrupted{*stop};
}

std::optional<int> StopLatch::Release() {
  std::optional<int> stop = kept_;
  kept_.reset();
  return stop;
}

}  // namespace veltra::platform
