/*
 * Checks a Machine's text-page offsets and clock, and how a ScriptedHost feeds it: queued keys
 * stay with the host until the program waits for a key, while timed keys arrive as Idle moves the
 * host's clock on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/machine.hpp"
#include "platform/pc_keys.hpp"
#include "testkit/scripted.hpp"

namespace veltra::platform {
namespace {

TEST(Machine, CellOffsetsFollowTheTextPageLayout) {
  EXPECT_EQ(Machine::CellOffset(0, 1, 1), 0u);
  // Two bytes a cell, 80 cells a row: (24 * 80 + 79) * 2 = 3998. The next page starts at 4096, not
  // at 4000.
  EXPECT_EQ(Machine::CellOffset(0, 25, 80), 3998u);
  EXPECT_EQ(Machine::CellOffset(1, 1, 1), 4096u);
}

TEST(Machine, ClockAdvancesInWholeTicks) {
  ScriptedHost host(true, 100.0);
  Machine machine(host);
  double t = machine.TimeOfDay();
  EXPECT_LE(t, 100.0);
  EXPECT_GT(t, 100.0 - 1 / 18.2);
  EXPECT_NEAR(t * 18.2, std::round(t * 18.2), 1e-6);
}

TEST(ScriptedHost, KeysArriveWhenTheProgramWaits) {
  ScriptedHost host;
  Machine machine(host);
  host.Type(pc_key::kEnter);
  host.TypeAhead(pc_key::kSpace);
  EXPECT_FALSE(machine.PeekKey().has_value());  // not typed until the program waits
  machine.Idle(1.0);
  EXPECT_FALSE(machine.PeekKey().has_value());
  EXPECT_EQ(machine.WaitForKey(), pc_key::kEnter);
  // The typed-ahead key came in with the Enter before it, so no second wait is needed.
  EXPECT_EQ(machine.ReadPendingKey(), pc_key::kSpace);
  EXPECT_THROW(machine.WaitForKey(), ScriptExhausted);
}

TEST(ScriptedHost, TimedKeysReachTimedWaits) {
  ScriptedHost host(true, 0.0);
  Machine machine(host);
  host.TypeAfter(3.0, pc_key::kEscape);
  machine.Idle(2.0);
  EXPECT_FALSE(machine.PeekKey().has_value());
  machine.Idle(2.0);
  // The second Idle stops when the key arrives, at 3.0 seconds rather than 4.0.
  EXPECT_EQ(machine.ReadPendingKey(), pc_key::kEscape);
  EXPECT_DOUBLE_EQ(host.now(), 3.0);
}

}  // namespace
}  // namespace veltra::platform
