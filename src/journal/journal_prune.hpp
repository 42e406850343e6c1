// Which of a board's journals no undo can need any more (--prune): a run taken back, together
// with its undos and redos; the undos and redos of a run in force, which put it back where it
// stands; an empty file. With a count or an age, runs in force beyond it go too, with their
// undos; given both, a run goes only when it is beyond both. A damaged journal is never removed,
// nor is a journal a damaged one may be newer than: what it holds cannot be told. An undo that is
// still to be finished keeps its run's journals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_stack.hpp"

namespace veltra::journal {

struct PruneLimits {
  std::optional<std::int64_t> keep;        // runs in force to keep, newest first
  std::optional<std::int64_t> older_than;  // seconds: runs in force made longer ago go
  std::int64_t now = 0;                    // seconds since 1970, UTC
};

struct PruneItem {
  int index = 0;       // in the stack
  std::string reason;  // "a run taken back", ...
};

struct PrunePlan {
  std::vector<PruneItem> remove;     // newest first
  std::int64_t runs_given_up = 0;    // runs in force that no undo will take back any more
  std::int64_t kept_for_damage = 0;  // journals left because a damaged one may be newer
};

PrunePlan PlanPrune(const std::vector<StackEntry>& stack, const PruneLimits& limits);

// Seconds since 1970 of a journal's time ("2026-12-23T17:05:09Z"); nullopt when it is not one.
std::optional<std::int64_t> SecondsOfTime(const std::string& time);

}  // namespace veltra::journal
