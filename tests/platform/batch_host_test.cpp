#include <gtest/gtest.h>

#include <memory>

#include "platform/batch_host.hpp"

namespace veltra::platform {

namespace {

// A batch run shows nothing: long work asked to bring its display up to date at every step
// painted the pass's 512 cells of progress for each record.
TEST(BatchHost, LongWorkIsNotAskedToShowProgressWhileNoStopCame) {
  std::unique_ptr<Host> host = OpenBatchHost();
  int due = 0;
  for (int step = 0; step < 100000; ++step) due += host->ProgressDue() ? 1 : 0;
  EXPECT_EQ(due, 0);
}

}  // namespace
}  // namespace veltra::platform
