#include "journal/journal_prune.hpp"

#include <algorithm>
#include <cctype>

namespace veltra::journal {

namespace {

// The run an undo's chain of targets leads to; -1 when a link of it is not here.
int RunOf(const std::vector<StackEntry>& stack, int index) {
  for (std::size_t steps = 0; index >= 0 && steps <= stack.size(); ++steps) {
    const StackEntry& entry = stack[static_cast<std::size_t>(index)];
    if (!entry.header_read || entry.damaged()) return -1;
    if (!entry.is_undo()) return index;
    index = entry.target;
  }
  return -1;
}

// A journal of the board: a run, and every undo and redo that leads to it.
struct Chain {
  int run = -1;
  std::vector<int> undos;
  bool pending = false;  // an undo of it is still to be finished
};

std::vector<Chain> ChainsOf(const std::vector<StackEntry>& stack) {
  std::vector<Chain> chains;
  std::vector<int> chain_of(stack.size(), -1);
  // Oldest first, so that a run's chain is there before its undos are.
  for (int i = static_cast<int>(stack.size()) - 1; i >= 0; --i) {
    const StackEntry& entry = stack[static_cast<std::size_t>(i)];
    if (!entry.header_read || entry.damaged()) continue;
    if (!entry.is_undo()) {
      chain_of[static_cast<std::size_t>(i)] = static_cast<int>(chains.size());
      chains.push_back({i, {}, false});
      continue;
    }
    int run = RunOf(stack, i);
    if (run < 0) continue;  // its run is not here: it stays
    Chain& chain = chains[static_cast<std::size_t>(chain_of[static_cast<std::size_t>(run)])];
    chain.undos.push_back(i);
    chain.pending = chain.pending || entry.state == JournalState::kIncomplete;
  }
  return chains;
}

// Whether a damaged journal of the stack may be newer than the run: then nothing is decided
// about that run's journals.
bool DamagedMayBeNewer(const std::vector<StackEntry>& stack, const StackEntry& run) {
  for (const StackEntry& entry : stack) {
    if (!entry.damaged()) continue;
    if (entry.header_read && entry.header.sequence != 0 && run.header.sequence != 0) {
      if (entry.header.sequence > run.header.sequence) return true;
    } else if (entry.header.time.empty() || entry.header.time >= run.header.time) {
      return true;
    }
  }
  return false;
}

// With both limits a run goes only when both say so: beyond the count kept and older than
// the age, the reading that keeps more.
bool OutOfLimits(const StackEntry& run, std::int64_t place, const PruneLimits& limits) {
  if (!limits.keep && !limits.older_than) return false;
  if (limits.keep && place < *limits.keep) return false;
  if (!limits.older_than) return true;
  std::optional<std::int64_t> made = SecondsOfTime(run.header.time);
  return made && limits.now - *made > *limits.older_than;
}

void RemoveChain(const Chain& chain, bool with_run, const std::string& reason,
                 const std::string& undo_reason, PrunePlan& plan) {
  if (with_run) plan.remove.push_back({chain.run, reason});
  for (int undo : chain.undos) plan.remove.push_back({undo, undo_reason});
}

}  // namespace

std::optional<std::int64_t> SecondsOfTime(const std::string& time) {
  // "2026-12-23T17:05:09Z"
  if (time.size() != 20 || time[4] != '-' || time[7] != '-' || time[10] != 'T' || time[13] != ':' ||
      time[16] != ':' || time[19] != 'Z') {
    return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t digits) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(time[i]))) return std::nullopt;
      value = value * 10 + (time[i] - '0');
    }
    return value;
  };
  auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  auto hh = number(11, 2), mm = number(14, 2), ss = number(17, 2);
  if (!y || !m || !d || !hh || !mm || !ss || *m < 1 || *m > 12 || *d < 1 || *d > 31) {
    return std::nullopt;
  }
  // Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
  std::int64_t year = *y - (*m <= 2 ? 1 : 0);
  std::int64_t era = year / 400;
  std::int64_t of_era = year - era * 400;
  std::int64_t month = *m > 2 ? *m - 3 : *m + 9;
  std::int64_t of_year = (153 * month + 2) / 5 + *d - 1;
  std::int64_t days = era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + of_year - 719468;
  return days * 86400 + *hh * 3600 + *mm * 60 + *ss;
}

PrunePlan PlanPrune(const std::vector<StackEntry>& stack, const PruneLimits& limits) {
  PrunePlan plan;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].state == JournalState::kEmpty) {
      plan.remove.push_back({static_cast<int>(i), "an empty file"});
    }
  }
  std::vector<Chain> chains = ChainsOf(stack);
  // Newest run first, for the count of runs kept.
  std::reverse(chains.begin(), chains.end());
  std::int64_t in_force = 0;
  for (const Chain& chain : chains) {
    const StackEntry& run = stack[static_cast<std::size_t>(chain.run)];
    if (DamagedMayBeNewer(stack, run)) {
      plan.kept_for_damage += 1 + static_cast<std::int64_t>(chain.undos.size());
      continue;
    }
    if (!run.in_force()) {
      if (!chain.pending)
        RemoveChain(chain, true, "a run taken back", "an undo of a run taken back", plan);
      continue;
    }
    if (OutOfLimits(run, in_force++, limits)) {
      ++plan.runs_given_up;
      RemoveChain(chain, true, "a run in force beyond the limit",
                  "an undo of a run in force beyond the limit", plan);
    } else if (!chain.pending) {
      RemoveChain(chain, false, {}, "an undo of a run in force, redone", plan);
    }
  }
  std::sort(plan.remove.begin(), plan.remove.end(),
            [](const PruneItem& a, const PruneItem& b) { return a.index < b.index; });
  return plan;
}

}  // namespace veltra::journal
