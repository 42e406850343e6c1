#include "platform/interactive_host.hpp"

#include <algorithm>
#include <csignal>

#include "platform/failure.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

int InteractiveHost::MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max<int>(0, static_cast<int>(left.count()) + 1);
}

InteractiveHost::Clock::time_point InteractiveHost::After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(std::max(0.0, seconds)));
}

void InteractiveHost::RaiseKeptStop() {
  if (!stops_.kept()) return;
  stopping_ = true;
  stops_.Raise();
}

void InteractiveHost::RaiseStopIfAllowed(const Machine& machine) {
  if (machine.break_policy() == BreakPolicy::kEndRun) RaiseKeptStop();
}

void InteractiveHost::LookForStops(Clock::time_point now) {
  if (!stops_.LookDue(now)) return;
  TakeStops();
  stops_.Looked(CheapNow());
}

bool InteractiveHost::Deliver(Machine& machine, KeyStroke stroke) {
  if (stroke == pc_key::kCtrlC) {
    if (machine.break_policy() == BreakPolicy::kEndRun) throw Interrupted(SIGINT);
    return false;
  }
  machine.PushKey(stroke);
  return true;
}

void InteractiveHost::CheckStop() {
  // A busy program calls this very often: a check costs a read of the cheap clock, and the
  // host's stop requests are read at most once a millisecond.
  if (!stops_.kept()) LookForStops(CheapNow());
  RaiseKeptStop();
}

bool InteractiveHost::ProgressDue() {
  // Called once per step of long work, so one clock read serves the frame cap and the look
  // for stops together.
  Clock::time_point now = CheapNow();
  LookForStops(now);
  return stops_.kept() || RedrawDue() ||
         now - last_frame_ >= std::chrono::duration<double>(kFrameInterval);
}

void InteractiveHost::DropStops() {
  stops_.DropFromNow();
}

void InteractiveHost::PumpInput(Machine& machine, double timeout_seconds) {
  TakeStops();
  RaiseStopIfAllowed(machine);
  bool typed = TakeKeys(machine);
  if (RedrawDue()) Draw(machine, false);
  if (typed || timeout_seconds == 0) return;
  if (timeout_seconds < 0 && machine.PendingKeys() > 0) return;

  std::optional<Clock::time_point> deadline;
  if (timeout_seconds > 0) deadline = After(timeout_seconds);
  for (;;) {
    // No key can come any more: a wait for one would last for ever.
    if (InputGone() && !deadline) throw Interrupted(lost_terminal_stop_);
    WaitForEvents(deadline);
    RaiseStopIfAllowed(machine);
    bool typed_now = TakeKeys(machine);
    if (RedrawDue()) Draw(machine, false);
    if (typed_now) return;
    if (deadline && Clock::now() >= *deadline) return;
  }
}

void InteractiveHost::Present(const Machine& machine, bool now) {
  Clock::time_point started = CheapNow();
  if (!now && started - last_frame_ < std::chrono::duration<double>(kFrameInterval)) return;
  last_frame_ = started;
  TakeStops();
  Draw(machine, now);
}

void InteractiveHost::Sound(int frequency_hz, double clock_ticks) {
  Clock::time_point deadline = After(clock_ticks / Machine::kTicksPerSecond);
  StartTone(frequency_hz, MillisecondsUntil(deadline));
  // The tone lasts its ticks; a stop meanwhile is taken and acted on at the next safe point.
  while (Clock::now() < deadline) WaitForStops(deadline);
}

}  // namespace veltra::platform
