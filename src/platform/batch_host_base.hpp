// What the batch hosts of every system share: nothing is shown, no key ever comes, pauses
// take no time, and a stop is raised where the break policy allows, the stop requests read at
// most once a millisecond however often the program looks. Each host system's file says where
// the stops come from and what the local time is.
#pragma once

#include <chrono>
#include <optional>

#include "platform/machine.hpp"

namespace veltra::platform {

class BatchHostBase : public Host {
 public:
  explicit BatchHostBase(double seconds_since_midnight) : now_(seconds_since_midnight) {}

  double SecondsSinceMidnight() override { return now_; }
  // A timed wait passes at once, a wait without limit is a fault.
  void PumpInput(Machine& machine, double timeout_seconds) override;
  void Present(const Machine&, bool) override {}
  void Sound(int, double) override {}
  bool ColourDisplay() override { return false; }
  void CheckStop() override;

 protected:
  // Reads the stop requests that came, without waiting: the first stop, as the signal number
  // POSIX gives it, or nullopt when none came.
  virtual std::optional<int> TakeStop() = 0;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kStopCheckInterval = std::chrono::milliseconds(1);

  void TakeStops();
  void RaisePendingStop();

  std::optional<int> pending_stop_;
  double now_;
  Clock::time_point last_stop_check_{};
};

}  // namespace veltra::platform
