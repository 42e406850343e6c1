// The GoogleTest fixture for tests of one stage of a run: a board in a scratch folder and the
// program started on it as a run starts, on DOS 3 or later.
#pragma once

#include <gtest/gtest.h>

#include "testkit/board_run.hpp"

namespace veltra::testkit {

class BoardStageTest : public ::testing::Test, protected BoardRun {
 protected:
  BoardStageTest() { StartUp(); }
};

}  // namespace veltra::testkit
