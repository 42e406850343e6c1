/*
 * Gathers stop requests in one latch, raises them where the break policy allows, and moves a
 * simulated clock forward instead of waiting.
 */
#include "platform/batch_host_base.hpp"

#include "platform/failure.hpp"

namespace veltra::platform {

void BatchHostBase::PumpInput(Machine& machine, double timeout_seconds) {
  stops_.Keep(TakeStop());
  if (machine.break_policy() == BreakPolicy::kEndRun) stops_.Raise();
  // Checked after the stops, so a stop already kept goes first under kEndRun.
  if (timeout_seconds < 0) throw PlatformFailure(kIllegalFunctionCall);
  now_ += timeout_seconds;
}

void BatchHostBase::CheckStop() {
  if (!stops_.kept() && !stops_.LookDue(StopLatch::Clock::now())) return;
  LookForStops();
  stops_.Raise();
}

bool BatchHostBase::ProgressDue() {
  // Only reports the stop; CheckStop does the raising.
  if (stops_.LookDue(StopLatch::Clock::now())) LookForStops();
  return stops_.kept();
}

void BatchHostBase::LookForStops() {
  stops_.Keep(TakeStop());
  stops_.Looked(StopLatch::Clock::now());
}

void BatchHostBase::DropStops() {
  stops_.Keep(TakeStop());
  stops_.DropFromNow();
}

}  // namespace veltra::platform
