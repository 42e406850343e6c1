// While the pass writes, it makes sure again and again that ALLUSERS.DAT still names the file
// it writes: the writes that can go to a file moved away or replaced meanwhile are at most the
// host's spacing of the checks, and the last check comes after the last write.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/host_system.hpp"
#include "testkit/board_run.hpp"
#include "testkit/checks/mixed_board.hpp"

namespace veltra::testkit {
namespace {

constexpr std::int64_t kSpacing = platform::host_system::kWritesBetweenNameChecks;

// The mixed board's 16 records `copies` times over: 6 of every 16 are rewritten.
Board RepeatedMixedBoard(int copies) {
  Board board = MixedBoard();
  board.users_raw = {};  // its patches are laid out for 16 records
  const std::vector<BoardUser> users = board.users;
  for (int copy = 1; copy < copies; ++copy) {
    board.users.insert(board.users.end(), users.begin(), users.end());
  }
  return board;
}

TEST(NameChecks, EveryStretchOfWritesIsCheckedAndTheLastOneBeforeTheEnd) {
  // Two whole stretches and a part of a third.
  const int copies = static_cast<int>((5 * kSpacing / 2 + 5) / 6);
  const std::int64_t rewritten = 6 * copies;
  BoardRun run;
  std::vector<std::int64_t> writes_at_checks;
  const int checks = static_cast<int>(rewritten / kSpacing) + 1;
  for (int n = 1; n <= checks + 1; ++n) {
    run.faulty.BeforeNth(Operation::kNamesOpenFile, n,
                         [&] { writes_at_checks.push_back(run.faulty.Calls(Operation::kWrite)); });
  }
  TypeMixedSelection(run);
  ASSERT_EQ(run.Run(RepeatedMixedBoard(copies)), 0) << run.scripted.Row(12);
  // The writes are the one-byte rewrites alone, counted from the first.
  ASSERT_FALSE(writes_at_checks.empty());
  const std::int64_t before_pass = run.faulty.Calls(Operation::kWrite) - rewritten;
  std::vector<std::int64_t> expected;
  for (std::int64_t at = kSpacing; at < rewritten; at += kSpacing) expected.push_back(at);
  expected.push_back(rewritten);
  for (std::int64_t& at : writes_at_checks) at -= before_pass;
  EXPECT_EQ(writes_at_checks, expected);
}

}  // namespace
}  // namespace veltra::testkit
