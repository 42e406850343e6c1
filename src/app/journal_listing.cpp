/*
 * Builds the table of a board's journals as text and prints it for the command line. The board is
 * read inside RunProgram, where the run only fills a string; printing waits until RunProgram has
 * returned, so a run that failed puts no part of the table on standard output. The problem text
 * shared with the run tells a folder that could not be found from a board with no journals.
 */
#include "app/journal_listing.hpp"

#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/main_sequence.hpp"
#include "app/summary_lines.hpp"
#include "journal/pass_journal.hpp"
#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/undo.hpp"
#include "runtime/printable.hpp"

namespace veltra {

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : ",") + item;
  return joined;
}

// An undo is named after the journal it took back: the path of the entry it targets or, when the
// target is negative, the name in its own header. The target is an index, so `stack` must be the
// list the entry came from.
std::string Kind(const std::vector<journal::StackEntry>& stack, const journal::StackEntry& entry) {
  if (entry.header.kind != "undo") return "run";
  std::string undone =
      entry.target >= 0 ? stack[static_cast<std::size_t>(entry.target)].path : entry.header.undoes;
  std::size_t separator = undone.find_last_of("/\\");
  return "undo of " + (separator == std::string::npos ? undone : undone.substr(separator + 1));
}

std::string SelectionText(const journal::StackEntry& entry) {
  // Without a header that was read and sound there is no selection to show, so the column gives
  // the problem instead.
  if (entry.damaged() || !entry.header_read) return entry.problem;
  const journal::JournalHeader& header = entry.header;
  return "levels " + Joined(header.levels) + "; protocols " + Joined(header.protocols) + "; to " +
         header.replacement;
}

}  // namespace

std::string JournalListing(const std::vector<journal::StackEntry>& stack) {
  std::string text = "time\tkind\tstate\trecords\tbytes\tselection\tpath\n";
  for (const journal::StackEntry& entry : stack) {
    // The order here must match the column names in the header line above; a negative count of
    // changes is shown as "?".
    const std::string fields[] = {entry.header.time.empty() ? "?" : entry.header.time,
                                  entry.header_read ? Kind(stack, entry) : "?",
                                  journal::StateName(entry.state),
                                  entry.changes < 0 ? "?" : std::to_string(entry.changes),
                                  std::to_string(entry.bytes),
                                  SelectionText(entry),
                                  entry.path};
    // Separators are added after the escaping, so they stay real tabs; the last of the seven
    // fields gets the line break.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      text += Printable(fields[i]);
      text += i + 1 < std::size(fields) ? '\t' : '\n';
    }
  }
  return text;
}

int RunJournalListing(Program& program, const CommandLine& /*command*/, std::FILE* out,
                      std::FILE* err) {
  // The listing reads; it takes no lock and opens nothing for writing.
  program.options.dry_run = true;
  std::string listing;
  std::string problem;
  int status = RunProgram(program, [&](Program& run) {
    OpenTitleScreen(run);
    ReadBoardFiles(run);
    const std::string folder = BoardJournalFolder(run, problem);
    if (!folder.empty()) listing = JournalListing(ReadBoardStack(run, folder));
    return RunEnd::kDone;
  });
  // A folder that cannot be told still ends the run as done, so the status alone does not show it:
  // `problem` must be empty too.
  if (status == 0 && problem.empty()) {
    // A null `out` was closed when the program started.
    bool written =
        out != nullptr && std::fwrite(listing.data(), 1, listing.size(), out) == listing.size();
    // Buffered output may fail only when it is flushed, so success is returned after the flush and
    // not before.
    if (written && std::fflush(out) == 0) return 0;
    problem = "cannot write the listing to standard output";
  }
  return ReportJournalsRunFailed(program, status, problem, err);
}

}  // namespace veltra
