#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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
  } catch (const Interrupted& stop) {
    EXPECT_EQ(stop.signal_number, SIGTERM);
  }
  EXPECT_FALSE(host->ProgressDue());
}

}  // namespace
}  // namespace veltra::platform
