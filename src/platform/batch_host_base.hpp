// What the batch hosts of every system share: nothing is shown, no key ever comes, pauses
// take no time, and a stop is raised where the break policy allows. Each host system's file
// says where the stops come from and what the local time is.
#pragma once

#include <optional>

#include "platform/machine.hpp"
#include "platform/stop_latch.hpp"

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
  // Nothing is shown, so long work is told to bring its display up to date only when a stop
  // has come and it should Yield to be stopped.
  bool ProgressDue() override;
  void DropStops() override;

 protected:
  // Reads the stop requests that came, without waiting: the first stop, as the signal number
  // POSIX gives it, or nullopt when none came.
  virtual std::optional<int> TakeStop() = 0;

 private:
  void LookForStops();

  StopLatch stops_;
  double now_;
};

}  // namespace veltra::platform
