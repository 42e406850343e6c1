#include "app/command_runs.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/entry.hpp"
#include "app/main_sequence.hpp"
#include "app/output.hpp"
#include "app/run_summary.hpp"
#include "app/summary_lines.hpp"
#include "choosing/command_selection.hpp"
#include "journal/journal_stack.hpp"
#include "journal/pass_journal.hpp"
#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/undo.hpp"
#include "rewrite/update_pass.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

// The journal an undo takes back; an empty path when the undo cannot start, and why.
struct JournalPick {
  std::string path;
  std::string problem;
};

JournalPick Refused(std::string problem) {
  return {{}, std::move(problem)};
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// A protocol as the list shows it, in the terminal's character set as --list prints it.
std::string ProtocolText(const Program& program, int entry,
                         const platform::TerminalCharset& charset) {
  const ProtocolEntry& protocol = program.run.protocol_table[static_cast<std::size_t>(entry)];
  return platform::ShownBoardText(charset,
                                  protocol.letter + " " + StripTrailingBlanks(protocol.name));
}

// The summary on standard output after a run that went well, else on standard error. When
// standard output lost anything, the summary, with the journal to undo the run, goes to
// standard error as well, and the run ends with 1 where it went well.
int EndWithSummary(const std::string& unfitted, int status, Output& out, std::FILE* err) {
  std::string summary = FittedLines(unfitted);
  if (status != 0) {
    Print(err, summary);
  } else {
    out.Print(summary);
  }
  if (!out.lost()) return status;
  Print(err, FittedLines(out.LostText()));
  if (status == 0) Print(err, summary);
  return status == 0 ? 1 : status;
}

}  // namespace

// Without a screen the summary is all the operator sees: a run that ended before the board
// files were found still says why.
std::string SummaryWithoutConsole(Program& program, int status) {
  std::string summary = RunSummary(program, status);
  if (!summary.empty() || status == 0) return summary;
  if (status > 128 && !program.outcome.settled_status) {
    return "veltra: stopped by signal " + std::to_string(status - 128) + "; nothing was changed\n";
  }
  return "veltra: error: " + Printable(program.run.context_message) + "\n";
}

std::string BoardJournalFolder(Program& run, std::string& problem) {
  // Only read: a folder not yet made is an empty one, and is left unmade.
  platform::JournalFolder folder = run.journal_host.LocateJournalFolder(run.dos.Environment());
  if (run.outcome.user_file.path.empty()) {
    problem = "cannot tell which host file " + run.run.user_file_path + " is";
    return {};
  }
  if (folder.path.empty()) problem = folder.problem;
  return folder.path;
}

int ReportJournalsRunFailed(Program& program, int status, const std::string& problem,
                            std::FILE* err) {
  if (problem.empty() && status != 0) {
    std::string summary = SummaryWithoutConsole(program, status);
    std::fwrite(summary.data(), 1, summary.size(), err);
    return 1;
  }
  std::string line = FittedLines("veltra: " + Printable(problem) + "\n");
  std::fwrite(line.data(), 1, line.size(), err);
  return 1;
}

RunOptions OptionsOf(const CommandLine& command) {
  RunOptions options;
  options.dry_run = command.dry_run;
  options.keep_journal = !command.no_journal;
  // Absolute, so that the summary names a journal that --undo finds from anywhere.
  if (command.journal_file)
    options.journal_file = platform::AbsoluteHostPath(*command.journal_file);
  return options;
}

int RunBatch(Program& program, const CommandLine& command, std::FILE* out_stream, std::FILE* err) {
  program.options = OptionsOf(command);
  // A reader that goes away never stops the pass part-way: the output is dropped instead.
  Output out(out_stream);
  ChangeListener on_change;
  if (command.verbose) {
    // Board text in the terminal's character set, as --list prints it.
    const platform::TerminalCharset& charset = command.charset;
    on_change = [&program, &out, &charset](const ChangedRecord& record) {
      out.Print("record " + std::to_string(record.record_number) + ": " +
                platform::ShownBoardText(charset, record.user_name) + ", level " +
                platform::ShownBoardText(charset, record.level_name) + ", " +
                ProtocolText(program, record.old_protocol, charset) + " -> " +
                ProtocolText(program, record.new_protocol, charset) + "\n");
    };
  }
  SelectionWords words{command.levels, command.protocols, command.replacement};
  std::vector<std::string> refusal;
  // The words are taken as soon as the board is read, before the journal is tried.
  program.options.take_choices = [&](Program& run) {
    refusal = ApplyCommandSelection(run, words, command.charset);
    return refusal.empty();
  };
  int status = RunProgram(program, [&](Program& run) {
    OpenTitleScreen(run);
    ReadBoardFiles(run);
    if (!refusal.empty()) return RunEnd::kRefused;
    return RunUpdatePass(run, on_change);
  });
  if (!refusal.empty()) {
    for (const std::string& line : refusal) {
      // A candidate (set in by blanks) stands as it is; a sentence is fitted to 80 columns.
      bool candidate = line.starts_with(' ');
      Print(err, candidate ? "veltra: " + line + "\n" : FittedLines("veltra: " + line + "\n"));
    }
    Print(err, "veltra: nothing was changed\n");
    return kUsageErrorStatus;
  }
  return EndWithSummary(SummaryWithoutConsole(program, status), status, out, err);
}

namespace {

// Why a damaged journal stops a bare undo.
std::string DamagedJournalProblem(const journal::StackEntry& damaged,
                                  const journal::StackEntry* target) {
  std::string problem = "the journal " + damaged.path + " of this board cannot be read (it is " +
                        damaged.problem + ")";
  problem += target
                 ? ", and it may be newer than " + target->path + ", which an undo would take back"
                 : ", and it may hold a run still in force";
  problem +=
      ": move it out of its folder if it is of no use, or name the journal to undo (veltra --undo "
      "JOURNAL)";
  return problem;
}

// The journal a bare --undo takes back, from the stack of the state folder; the undo is
// refused when nothing is left to take back, or a damaged journal stands in the way.
JournalPick PickFromStack(Program& program, Output& out) {
  const platform::OpenFileFacts& file = program.outcome.user_file;
  if (file.path.empty()) {
    return Refused("cannot tell which host file " + program.run.user_file_path + " is");
  }
  const std::string host_path = file.path;
  // The undo's own journal goes beside the one it takes back: this only reads the stack.
  platform::JournalFolder folder =
      program.journal_host.LocateJournalFolder(program.dos.Environment());
  if (folder.path.empty()) return Refused(folder.problem);
  std::vector<journal::StackEntry> stack = ReadBoardStack(program, folder.path);
  journal::UndoPick pick = journal::PickUndo(stack);
  auto at = [&stack](int index) -> const journal::StackEntry& {
    return stack[static_cast<std::size_t>(index)];
  };
  if (pick.blocked_by >= 0) {
    return Refused(
        DamagedJournalProblem(at(pick.blocked_by), pick.target >= 0 ? &at(pick.target) : nullptr));
  }
  if (pick.resumes >= 0) {
    const journal::StackEntry& partial = at(pick.resumes);
    out.Print(FittedLines("veltra: finishing the incomplete undo " +
                          Unbroken(Printable(partial.path)) + "\n"));
  }
  if (pick.target < 0) {
    return Refused("nothing to undo: no run of " + host_path + " in " + folder.path +
                   " is left to take back");
  }
  return {at(pick.target).path, {}};
}

std::string UndoCountsText(const std::string& journal_path, const UndoCounts& counts) {
  return "veltra: undid " + Unbroken(Printable(journal_path)) + ": " +
         std::to_string(counts.restored) + " restored, " +
         std::to_string(counts.already_as_before) + " already as before, " +
         std::to_string(counts.changed_since) + " changed since and left, " +
         std::to_string(counts.another_user) + " of another user now and left, " +
         std::to_string(counts.beyond_end) + " beyond the end of the file\n";
}

// An undo that changed something and did not run to its end is finished by the next bare undo
// when its journal is in the state folder's stack, and always by the undo of the same journal.
std::string IncompleteUndoText(Program& program, const std::string& journal_path) {
  const RunOutcome& outcome = program.outcome;
  if (!outcome.undo || outcome.pass_completed) return {};
  if (outcome.journal_path.empty() && outcome.records_changed == 0) return {};
  std::vector<std::string> command = {
      "veltra", "--board", platform::AbsoluteHostPath(program.dos.DescribeName(".").path),
      "--undo"};
  platform::JournalFolder folder =
      program.journal_host.FindJournalFolder(program.dos.Environment());
  bool in_stack = !outcome.journal_path.empty() && !folder.path.empty() &&
                  platform::FolderOf(outcome.journal_path) == folder.path;
  if (!in_stack) command.push_back(journal_path);
  return "veltra: the undo is incomplete (" + std::to_string(outcome.records_changed) +
         " restored so far); " + SuggestedCommand("to finish it", command) + "\n";
}

}  // namespace

int RunUndo(Program& program, const CommandLine& command, std::FILE* out_stream, std::FILE* err) {
  program.options = OptionsOf(command);
  Output out(out_stream);
  UndoCounts counts;
  // Whole, so that what the summary names is found from anywhere.
  std::string journal_path = command.undo_journal.value_or("");
  if (!journal_path.empty()) journal_path = platform::AbsoluteHostPath(journal_path);
  // The undo's own journal goes beside the one it takes back.
  if (!journal_path.empty()) program.options.journal_folder = platform::FolderOf(journal_path);
  // What is named is seen to be a journal first: a file that is none (/proc/self/mem, say) is
  // refused as that, not for the folder beside it.
  if (!journal_path.empty()) {
    std::string problem;
    if (!journal::OpenJournal(program.journal_host, journal_path, problem)) {
      Print(err, FittedLines("veltra: cannot undo: the journal " + Printable(journal_path) +
                             " is " + Printable(problem) + "\n"));
      return 1;
    }
  }
  std::optional<std::string> refusal;
  // A bare undo picks its journal as soon as the user file is known, before the trial of its
  // own journal: that goes beside the one picked, and nothing to undo makes no state folder.
  if (journal_path.empty()) {
    program.options.take_choices = [&](Program& run) {
      JournalPick pick = PickFromStack(run, out);
      if (pick.path.empty()) {
        refusal = pick.problem;
        return false;
      }
      journal_path = pick.path;
      run.options.journal_folder = platform::FolderOf(journal_path);
      return true;
    };
  }
  int status = RunProgram(program, [&](Program& run) {
    OpenTitleScreen(run);
    ReadBoardFiles(run);
    if (refusal) return RunEnd::kRefused;
    std::string problem;
    std::optional<journal::JournalReader> journal = LoadJournalFor(run, journal_path, problem);
    if (!journal) {
      refusal = problem;
      return RunEnd::kRefused;
    }
    const journal::JournalHeader& header = journal->header();
    if (!journal::BelongsTo(header, run.outcome.user_file)) {
      out.Print(FittedLines("veltra: " + Unbroken(Printable(header.user_file)) +
                            " was replaced since the run (inode " + std::to_string(header.inode) +
                            " then, " + std::to_string(run.outcome.user_file.inode) +
                            " now): a record is put back only where it still holds the user the "
                            "journal names\n"));
    }
    if (journal->check().torn_bytes > 0) {
      out.Print("veltra: " + Printable(journal_path) + ": " +
                std::to_string(journal->check().torn_bytes) +
                " bytes after the last whole entry were left out (a run cut off while "
                "writing it)\n");
    }
    counts = UndoChanges(run, *journal, journal_path);
    return RunEnd::kDone;
  });
  if (refusal) {
    Print(err, FittedLines("veltra: cannot undo: " + Printable(*refusal) + "\n"));
    return 1;
  }
  std::string summary = SummaryWithoutConsole(program, status);
  if (status == 0) summary = UndoCountsText(journal_path, counts) + summary;
  if (status != 0) summary += IncompleteUndoText(program, journal_path);
  return EndWithSummary(summary, status, out, err);
}

}  // namespace veltra
