#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/batch_host.hpp"
#include "platform/failure.hpp"

namespace veltra::platform {
namespace {

// Long work asks the batch host whether to Yield at every step; a stop that came must say yes,
// so that the Yield raises it once the record in hand is done.
TEST(BatchHost, AStopSignalMakesLongWorkYieldAndEndsTheRunThere) {
  std::unique_ptr<Host> host = OpenBatchHost();
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  // The host looks for signals once a millisecond: the loop lasts about that long.
  while (!host->ProgressDue()) {
  }
  try {
    host->CheckStop();
    FAIL() << "the stop was not raised";
  } catch (const AbruptEnd& stop) {
    EXPECT_EQ(stop.cause, AbruptEnd::Cause::kStop);
    EXPECT_EQ(stop.number, SIGTERM);
  }
  EXPECT_FALSE(host->ProgressDue());
}

// Once the run has ended, a stop that comes is dropped: it ends nothing when the host goes,
// so the process ends with the status its run settled on, not by the signal.
TEST(BatchHostDeathTest, AStopAfterTheRunHasEndedIsDropped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::unique_ptr<Host> host = OpenBatchHost();
        host->DropStops();
        ::kill(::getpid(), SIGTERM);
        host.reset();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veltra::platform
