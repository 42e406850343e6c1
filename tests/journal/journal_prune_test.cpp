// What --prune removes of a stack: a table of small stacks, newest journal first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal_prune.hpp"

namespace veltra::journal {
namespace {

// "R3" a run of sequence 3, "U4>3" an undo of sequence 4 taking back 3; a state after a colon:
// a active, s stopped, t taken back, g gone from the file, i incomplete, f finished later,
// d damaged (its header read), n damaged (by name only), e empty.
std::vector<StackEntry> Stack(const std::vector<std::string>& items) {
  std::vector<StackEntry> stack;
  for (const std::string& item : items) {
    StackEntry entry;
    entry.path = item;
    entry.header_read = item[0] != 'N' && item[0] != 'E';
    entry.header.kind = item[0] == 'U' ? "undo" : "run";
    entry.header.sequence = std::stoull(item.substr(1));
    entry.header.time = "2026-12-23T17:05:" + std::to_string(10 + entry.header.sequence) + "Z";
    entry.changes = 3;
    entry.bytes = 100;
    const char state = item[item.find(':') + 1];
    const std::string states = "astgifdne";
    const JournalState as[] = {
        JournalState::kActive,       JournalState::kStopped,    JournalState::kTakenBack,
        JournalState::kGoneFromFile, JournalState::kIncomplete, JournalState::kSuperseded,
        JournalState::kDamaged,      JournalState::kDamaged,    JournalState::kEmpty};
    entry.state = as[states.find(state)];
    if (!entry.header_read) entry.header.sequence = 0;
    stack.push_back(entry);
  }
  for (StackEntry& entry : stack) {
    std::size_t arrow = entry.path.find('>');
    if (arrow == std::string::npos) continue;
    std::uint64_t target = std::stoull(entry.path.substr(arrow + 1));
    for (std::size_t i = 0; i < stack.size(); ++i) {
      if (stack[i].header_read && stack[i].header.sequence == target) entry.target = int(i);
    }
  }
  return stack;
}

struct PruneCase {
  const char* what;
  std::vector<std::string> stack;
  std::vector<std::string> removed;
  std::int64_t given_up = 0;
  std::optional<std::int64_t> keep;
  std::optional<std::int64_t> older_than;  // seconds, at 17:05:20 (run n is made at 17:05:1n)
};

const PruneCase kCases[] = {
    {"a run in force stays", {"R1:a"}, {}},
    {"a run taken back goes with its undo", {"U2>1:a", "R1:t"}, {"U2>1:a", "R1:t"}},
    {"a run gone from the file goes", {"R2:a", "R1:g"}, {"R1:g"}},
    {"the undo and redo of a run in force go", {"U3>2:a", "U2>1:t", "R1:a"}, {"U3>2:a", "U2>1:t"}},
    {"an undo still to be finished keeps its run's journals", {"U2>1:i", "R1:a"}, {}},
    {"finished chains go whole",
     {"U4>1:a", "U3>1:f", "U2>1:f", "R1:t"},
     {"U4>1:a", "U3>1:f", "U2>1:f", "R1:t"}},
    {"a damaged journal is kept, and so is everything it may be newer than",
     {"R3:a", "R2:d", "U4>1:a", "R1:t"},
     {}},
    {"one damaged by name keeps what is older", {"N9:n", "U2>1:a", "R1:t"}, {}},
    {"a damaged journal older than a run lets it go",
     {"U3>2:a", "R2:t", "R1:d"},
     {"U3>2:a", "R2:t"}},
    {"an empty file goes", {"E0:e", "R1:a"}, {"E0:e"}},
    {"--keep 1 gives up the older runs in force",
     {"R3:s", "U4>2:i", "R2:a", "R1:a"},
     {"U4>2:i", "R2:a", "R1:a"},
     2,
     1},
    {"an age gives up the runs in force older than it",
     {"R3:a", "R2:a", "R1:a"},
     {"R2:a", "R1:a"},
     2,
     std::nullopt,
     7},
    {"with a count and an age a run goes only when both say so",
     {"R3:a", "R2:a", "R1:a"},
     {"R1:a"},
     1,
     2,
     7},
    {"a count with an age no run is older than keeps them all", {"R2:a", "R1:a"}, {}, 0, 0, 100},
};

class Prune : public ::testing::TestWithParam<PruneCase> {};

TEST_P(Prune, RemovesWhatNoUndoNeeds) {
  const PruneCase& c = GetParam();
  std::vector<StackEntry> stack = Stack(c.stack);
  // The case lists journals newest first; the stack is kept so.
  PruneLimits limits;
  limits.keep = c.keep;
  limits.older_than = c.older_than;
  limits.now = *SecondsOfTime("2026-12-23T17:05:20Z");
  PrunePlan plan = PlanPrune(stack, limits);
  std::vector<std::string> removed;
  for (const PruneItem& item : plan.remove) removed.push_back(stack[item.index].path);
  std::vector<std::string> expected = c.removed;
  std::sort(removed.begin(), removed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(plan.runs_given_up, c.given_up);
}

INSTANTIATE_TEST_SUITE_P(Stacks, Prune, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
  return name;
});

// Each journal removed is named with its reason; the journals are listed oldest first, so an
// undo's reason names the run it took back instead of pointing back at a line above it.
TEST(Prune, SaysOfEachJournalWhyItGoes) {
  std::vector<StackEntry> stack = Stack({"U5>1:i", "R4:a", "U3>2:a", "R2:t", "R1:a"});
  PruneLimits limits;
  limits.keep = 1;
  PrunePlan plan = PlanPrune(stack, limits);
  std::vector<std::pair<std::string, std::string>> reasons;
  for (const PruneItem& item : plan.remove)
    reasons.emplace_back(stack[item.index].path, item.reason);
  std::sort(reasons.begin(), reasons.end());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"R1:a", "a run in force beyond the limit"},
      {"R2:t", "a run taken back"},
      {"U3>2:a", "an undo of a run taken back"},
      {"U5>1:i", "an undo of a run in force beyond the limit"},
  };
  EXPECT_EQ(reasons, expected);
}

TEST(Prune, TellsAJournalsTime) {
  EXPECT_EQ(SecondsOfTime("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(SecondsOfTime("2000-03-01T00:00:01Z"), 951868801);
  EXPECT_EQ(SecondsOfTime("2026-12-23T17:05:09Z"), 1798045509);
  EXPECT_EQ(SecondsOfTime("2026-13-23T17:05:09Z"), std::nullopt);
  EXPECT_EQ(SecondsOfTime("20261223-170509"), std::nullopt);
}

}  // namespace
}  // namespace veltra::journal
