// What the terminal host and the console host share, written once: the stop latch and when a
// stop may end the run, the progress rule of long work, the wait for input up to a deadline,
// the frame cap, a tone's wait, what a lost terminal means, and that a stop after the end is
// dropped. A host supplies only waiting for its events, reading its keys and drawing its rows.
#pragma once

#include <chrono>
#include <optional>

#include "platform/machine.hpp"
#include "platform/stop_latch.hpp"

namespace veltra::platform {

class InteractiveHost : public Host {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kFrameInterval = 1.0 / 30;

  void PumpInput(Machine& machine, double timeout_seconds) override;
  // Draws at most kFrameInterval apart, unless `now`.
  void Present(const Machine& machine, bool now) override;
  void Sound(int frequency_hz, double clock_ticks) override;
  void CheckStop() override;
  bool ProgressDue() override;
  void DropStops() override;

  // The whole milliseconds from now until `deadline`, rounded up, so that a wait never ends
  // just short of its deadline and spins; 0 once it has passed.
  static int MillisecondsUntil(Clock::time_point deadline);
  // `seconds` from now (none when negative).
  static Clock::time_point After(double seconds);

 protected:
  // `lost_terminal_stop`: the stop, as a POSIX signal number, that ends a run waiting for a
  // key that can no longer come, as the host's manual gives its status.
  explicit InteractiveHost(int lost_terminal_stop) : lost_terminal_stop_(lost_terminal_stop) {}

  // A monotonic clock that is cheap to read, for the frame cap and the look for stops.
  virtual Clock::time_point CheapNow() = 0;
  // Reads the stop requests that came, without waiting, into stops(); a host may act on other
  // events it reads with them (a suspend, a resize).
  virtual void TakeStops() = 0;
  // Reads what the operator typed, without waiting, and hands each keystroke to Deliver;
  // true when a key went into the machine.
  virtual bool TakeKeys(Machine& machine) = 0;
  // Waits until a stop request, input or another event of the host comes, or `deadline`
  // passes (none: no limit), taking the stops that came and the input that can be read.
  virtual void WaitForEvents(std::optional<Clock::time_point> deadline) = 0;
  // Whether the input has ended, so that no key can come any more.
  virtual bool InputGone() const = 0;
  // Whether the screen should be drawn again whatever the frame cap says (a resize, a
  // repaint asked for, a terminal that can take what it is owed).
  virtual bool RedrawDue() const = 0;
  // Brings the screen up to date; with `now` it may wait for the display to take it.
  virtual void Draw(const Machine& machine, bool now) = 0;
  // Starts a tone of `milliseconds`, without waiting for its end.
  virtual void StartTone(int frequency_hz, int milliseconds) = 0;
  // Waits for a stop request up to `deadline`, taking those that come.
  virtual void WaitForStops(Clock::time_point deadline) = 0;

  // Puts a keystroke into the machine: Ctrl-C ends the run while stops may end it, and is
  // dropped while they are held (a file is being written). True when the key went in.
  bool Deliver(Machine& machine, KeyStroke stroke);
  StopLatch& stops() { return stops_; }
  // A stop has ended the run: output no longer waits for the display.
  bool stopping() const { return stopping_; }

 private:
  void RaiseKeptStop();
  void RaiseStopIfAllowed(const Machine& machine);
  void LookForStops(Clock::time_point now);

  StopLatch stops_;
  int lost_terminal_stop_;
  bool stopping_ = false;
  Clock::time_point last_frame_{};
};

}  // namespace veltra::platform
