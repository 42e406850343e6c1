#include "platform/batch_host_base.hpp"

#include "platform/failure.hpp"

namespace veltra::platform {

void BatchHostBase::PumpInput(Machine& machine, double timeout_seconds) {
  TakeStops();
  if (machine.break_policy() == BreakPolicy::kEndRun) RaisePendingStop();
  if (timeout_seconds < 0) throw PlatformFailure{kIllegalFunctionCall};
  now_ += timeout_seconds;
}

void BatchHostBase::CheckStop() {
  Clock::time_point now = Clock::now();
  if (!pending_stop_ && now - last_stop_check_ < kStopCheckInterval) return;
  last_stop_check_ = now;
  TakeStops();
  RaisePendingStop();
}

void BatchHostBase::TakeStops() {
  std::optional<int> stop = TakeStop();
  if (stop && !pending_stop_) pending_stop_ = stop;
}

void BatchHostBase::RaisePendingStop() {
  if (!pending_stop_) return;
  int signal_number = *pending_stop_;
  pending_stop_.reset();
  throw Interrupted{signal_number};
}

}  // namespace veltra::platform
