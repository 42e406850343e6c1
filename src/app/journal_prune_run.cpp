#include "app/journal_prune_run.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/main_sequence.hpp"
#include "app/summary_lines.hpp"
#include "journal/journal_prune.hpp"
#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/undo.hpp"
#include "runtime/printable.hpp"

namespace veltra {

namespace {

constexpr std::int64_t kSecondsADay = 24 * 60 * 60;

journal::PruneLimits LimitsOf(Program& program, const CommandLine& command) {
  journal::PruneLimits limits;
  limits.keep = command.keep;
  if (command.older_than) limits.older_than = *command.older_than * kSecondsADay;
  limits.now = std::chrono::duration_cast<std::chrono::seconds>(
                   program.journal_host.SystemNow().time_since_epoch())
                   .count();
  return limits;
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the plan does, line by line; journals are removed as they are named unless `dry_run`.
// False with `problem` when one cannot be removed (those after it stay).
bool CarryOut(Program& program, const std::vector<journal::StackEntry>& stack,
              const journal::PrunePlan& plan, bool dry_run, std::string& text,
              std::string& problem) {
  if (plan.runs_given_up > 0) {
    text += "veltra: " + Plural(plan.runs_given_up, "run", "runs") +
            " in force will no longer be undoable\n";
  }
  // An undo stopped part-way goes only with its run: the user file is then left as it stopped.
  for (const journal::PruneItem& item : plan.remove) {
    const journal::StackEntry& entry = stack[static_cast<std::size_t>(item.index)];
    if (entry.state != journal::JournalState::kIncomplete || entry.target < 0) continue;
    text += "veltra: the undo of " + Printable(stack[static_cast<std::size_t>(entry.target)].path) +
            " stopped part-way will no longer be finishable\n";
  }
  std::int64_t bytes = 0;
  for (const journal::PruneItem& item : plan.remove) {
    const journal::StackEntry& entry = stack[static_cast<std::size_t>(item.index)];
    text += std::string("veltra: ") + (dry_run ? "would remove " : "removing ") +
            Printable(entry.path) + " (" + item.reason + ")\n";
    if (!dry_run) {
      if (int error = program.journal_host.RemoveFile(entry.path)) {
        problem = "cannot remove " + entry.path + ": " + platform::HostErrorText(error);
        return false;
      }
    }
    bytes += entry.bytes;
  }
  if (plan.kept_for_damage > 0) {
    text += "veltra: " + Plural(plan.kept_for_damage, "journal was", "journals were") +
            " left: a damaged journal of the board may be newer (see --journals); move it "
            "out of the folder once it is of no use\n";
  }
  text +=
      "veltra: " + Plural(static_cast<std::int64_t>(plan.remove.size()), "journal", "journals") +
      ", " + std::to_string(bytes) +
      (dry_run ? " bytes would be removed; nothing was removed\n" : " bytes removed\n");
  return true;
}

}  // namespace

int RunPrune(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err) {
  // A dry run reads only and takes no lock; a prune holds the user file's lock, so that no run
  // or undo makes a journal while it decides.
  program.options.dry_run = command.dry_run;
  std::string text;
  std::string problem;
  int status = RunProgram(program, [&](Program& run) {
    OpenTitleScreen(run);
    ReadBoardFiles(run);
    const std::string folder = BoardJournalFolder(run, problem);
    if (!folder.empty()) {
      std::vector<journal::StackEntry> stack = ReadBoardStack(run, folder);
      journal::PrunePlan plan = journal::PlanPrune(stack, LimitsOf(run, command));
      CarryOut(run, stack, plan, command.dry_run, text, problem);
    }
    return RunEnd::kDone;
  });
  bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                 std::fflush(out) == 0;
  if (status == 0 && problem.empty() && written) return 0;
  if (status == 0 && problem.empty()) problem = "cannot write to standard output";
  return ReportJournalsRunFailed(program, status, problem, err);
}

}  // namespace veltra
