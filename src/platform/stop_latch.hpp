// The stop request a host has read but the run has not yet acted on. Every host keeps its stops
// in one: the first request is kept until a point where the run may end, and the requests are
// looked at no more than once a millisecond however often a busy program asks.
#pragma once

#include <chrono>
#include <optional>

namespace veltra::platform {

class StopLatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLookInterval{1};

  // Keeps the stop, as a POSIX signal number, unless one is kept already: the first stop that
  // came is the one that ends the run.
  void Keep(std::optional<int> signal_number) {
    if (signal_number && !kept_ && !dropping_) kept_ = signal_number;
  }
  // Forgets the kept stop, and keeps none from now on: the run has ended.
  void DropFromNow() {
    kept_.reset();
    dropping_ = true;
  }
  bool kept() const { return kept_.has_value(); }
  // Whether the host should look at its stop requests, with `now` read from the host's own
  // monotonic clock (the same clock every time): once kLookInterval has passed since the last
  // look ended.
  bool LookDue(Clock::time_point now) const { return now - last_look_ >= kLookInterval; }
  // The end of a look, on the same clock. The next look is due kLookInterval after it, however
  // long this one took: under Wine on a loaded machine a look (a call to the Wine server) can
  // take longer than the interval, and long work would otherwise look at every step.
  void Looked(Clock::time_point now) { last_look_ = now; }
  // Raises Interrupted for the kept stop, which is then forgotten; nothing when none is kept.
  void Raise();
  // Gives up the kept stop without raising it, for a host that passes it on otherwise.
  std::optional<int> Release();

 private:
  std::optional<int> kept_;
  bool dropping_ = false;
  Clock::time_point last_look_{};
};

}  // namespace veltra::platform
