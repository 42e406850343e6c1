#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "platform/failure.hpp"
#include "platform/stop_latch.hpp"

namespace veltra::platform {
namespace {

using namespace std::chrono_literals;

int RaisedSignal(StopLatch& stops) {
  try {
    stops.Raise();
  } catch (const AbruptEnd& stop) {
    if (stop.cause != AbruptEnd::Cause::kStop) throw;
    return stop.number;
  }
  return 0;
}

TEST(StopLatch, TheFirstStopIsTheOneRaisedAndThenForgotten) {
  StopLatch stops;
  stops.Keep(std::nullopt);
  EXPECT_FALSE(stops.kept());
  EXPECT_NO_THROW(stops.Raise());
  stops.Keep(SIGTERM);
  stops.Keep(SIGINT);
  EXPECT_TRUE(stops.kept());
  EXPECT_EQ(RaisedSignal(stops), SIGTERM);
  EXPECT_FALSE(stops.kept());
  EXPECT_NO_THROW(stops.Raise());
}

TEST(StopLatch, AReleasedStopIsNotRaised) {
  StopLatch stops;
  stops.Keep(SIGINT);
  EXPECT_EQ(stops.Release(), SIGINT);
  EXPECT_FALSE(stops.kept());
  EXPECT_NO_THROW(stops.Raise());
}

TEST(StopLatch, TheStopsAreLookedAtOnceAMillisecondAtMost) {
  StopLatch stops;
  StopLatch::Clock::time_point start{1h};
  EXPECT_TRUE(stops.LookDue(start));
  stops.Looked(start);
  EXPECT_FALSE(stops.LookDue(start));
  EXPECT_FALSE(stops.LookDue(start + 999us));
  EXPECT_TRUE(stops.LookDue(start + 1ms));
}

// Under Wine on a loaded machine a look took 3 ms: counted from its start, the next was due at
// once, and a batch pass looked at every record (a thousand records took seconds).
TEST(StopLatch, ALookThatTookLongerThanTheIntervalIsNotFollowedAtOnceByAnother) {
  StopLatch stops;
  StopLatch::Clock::time_point start{1h};
  ASSERT_TRUE(stops.LookDue(start));
  stops.Looked(start + 3ms);
  EXPECT_FALSE(stops.LookDue(start + 3ms));
  EXPECT_FALSE(stops.LookDue(start + 3500us));
  EXPECT_TRUE(stops.LookDue(start + 4ms));
}

}  // namespace
}  // namespace veltra::platform
