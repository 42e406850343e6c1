// The rules every interactive host keeps, on a host whose events come from the test: when a
// stop may end the run, Ctrl-C, a lost terminal, the frame cap, and that a stop after the end
// is dropped. The terminal and console hosts take all of these from the same core.
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <optional>

#include "platform/failure.hpp"
#include "platform/interactive_host.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {
namespace {

using namespace std::chrono_literals;

// What the host's next wait brings.
struct Event {
  std::optional<int> stop;
  std::optional<KeyStroke> key;
  bool input_ends = false;
};

class ScriptedEventsHost : public InteractiveHost {
 public:
  static constexpr int kLostTerminal = 129;  // any number the host gives
  ScriptedEventsHost() : InteractiveHost(kLostTerminal) {}

  double SecondsSinceMidnight() override { return 0; }
  bool ColourDisplay() override { return true; }

  std::deque<Event> events;
  std::optional<int> stop_waiting;  // a stop the next look finds
  std::deque<KeyStroke> typed;
  Clock::time_point now{1h};
  int frames = 0;
  int waits = 0;

 protected:
  Clock::time_point CheapNow() override { return now; }
  void TakeStops() override {
    stops().Keep(stop_waiting);
    stop_waiting.reset();
  }
  bool TakeKeys(Machine& machine) override {
    bool any = false;
    for (; !typed.empty(); typed.pop_front()) any = Deliver(machine, typed.front()) || any;
    return any;
  }
  void WaitForEvents(std::optional<Clock::time_point>) override {
    ++waits;
    if (events.empty()) throw std::logic_error("waited with nothing to come");
    Event event = events.front();
    events.pop_front();
    if (event.stop) stop_waiting = event.stop;
    if (event.key) typed.push_back(*event.key);
    if (event.input_ends) input_gone_ = true;
    TakeStops();
  }
  bool InputGone() const override { return input_gone_; }
  bool RedrawDue() const override { return false; }
  void Draw(const Machine&, bool) override { ++frames; }
  void StartTone(int, int) override {}
  void WaitForStops(Clock::time_point) override { TakeStops(); }

 private:
  bool input_gone_ = false;
};

std::optional<int> StopOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const AbruptEnd& stop) {
    if (stop.cause != AbruptEnd::Cause::kStop) throw;
    return stop.number;
  }
  return std::nullopt;
}

TEST(InteractiveHost, AStopEndsAWaitForAKeyOnlyWhileStopsMayEndTheRun) {
  ScriptedEventsHost host;
  Machine machine(host);
  host.events = {{.stop = SIGTERM}};
  EXPECT_EQ(StopOf([&] { host.PumpInput(machine, -1); }), SIGTERM);

  // Held while a file is written: the wait goes on to the key, and the stop waits for the
  // next point where the run may end.
  machine.SetBreakPolicy(BreakPolicy::kDefer);
  host.events = {{.stop = SIGINT}, {.key = pc_key::kEnter}};
  EXPECT_EQ(StopOf([&] { host.PumpInput(machine, -1); }), std::nullopt);
  EXPECT_EQ(machine.ReadPendingKey(), pc_key::kEnter);
  EXPECT_TRUE(host.ProgressDue());
  EXPECT_EQ(StopOf([&] { host.CheckStop(); }), SIGINT);
}

TEST(InteractiveHost, CtrlCEndsTheRunOrIsDroppedWhileStopsAreHeld) {
  ScriptedEventsHost host;
  Machine machine(host);
  machine.SetBreakPolicy(BreakPolicy::kDefer);
  host.typed = {pc_key::kCtrlC, pc_key::kSpace};
  host.PumpInput(machine, 0);
  EXPECT_EQ(machine.ReadPendingKey(), pc_key::kSpace);
  EXPECT_EQ(machine.PendingKeys(), 0u);

  machine.SetBreakPolicy(BreakPolicy::kEndRun);
  host.typed = {pc_key::kCtrlC};
  EXPECT_EQ(StopOf([&] { host.PumpInput(machine, 0); }), SIGINT);
}

TEST(InteractiveHost, AWaitForAKeyThatCanNoLongerComeEndsWithTheLostTerminalStop) {
  ScriptedEventsHost host;
  Machine machine(host);
  host.events = {{.input_ends = true}};
  EXPECT_EQ(StopOf([&] { host.PumpInput(machine, -1); }), ScriptedEventsHost::kLostTerminal);
  EXPECT_EQ(host.waits, 1);
}

TEST(InteractiveHost, AStopAfterTheEndIsDropped) {
  ScriptedEventsHost host;
  Machine machine(host);
  host.Present(machine, true);
  host.DropStops();
  host.stop_waiting = SIGTERM;
  host.now += 2ms;
  EXPECT_FALSE(host.ProgressDue());
  EXPECT_EQ(StopOf([&] { host.CheckStop(); }), std::nullopt);
  host.typed = {pc_key::kEscape};
  EXPECT_EQ(StopOf([&] { host.PumpInput(machine, 0); }), std::nullopt);
}

TEST(InteractiveHost, FramesComeAtMostThirtyASecondUnlessOneIsNeededNow) {
  ScriptedEventsHost host;
  Machine machine(host);
  host.Present(machine, false);
  host.Present(machine, false);
  EXPECT_EQ(host.frames, 1);
  host.Present(machine, true);
  EXPECT_EQ(host.frames, 2);
  EXPECT_FALSE(host.ProgressDue());
  host.now += std::chrono::milliseconds(34);
  EXPECT_TRUE(host.ProgressDue());
  host.Present(machine, false);
  EXPECT_EQ(host.frames, 3);
}

}  // namespace
}  // namespace veltra::platform
