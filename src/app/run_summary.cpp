#include "app/run_summary.hpp"

#include <iterator>

#include "app/next_step_host.hpp"
#include "app/options.hpp"
#include "app/summary_lines.hpp"
#include "dosfile/search_path.hpp"
#include "platform/ascii.hpp"
#include "platform/dos.hpp"
#include "platform/journal_host.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

std::string Count(std::int64_t n, const char* one, const char* many) {
  return PlainNumberText(n) + " " + (n == 1 ? one : many);
}

std::string Entry(const ProtocolEntry& entry) {
  return Printable(entry.letter + " " + StripTrailingBlanks(entry.name));
}

std::string Choices(const Program& program) {
  const RunState& run = program.run;
  const Selection& selection = program.selection;
  std::string levels;
  for (int j = 0; j <= run.last_level; ++j) {
    if (!selection.level_tagged[static_cast<std::size_t>(j)]) continue;
    if (!levels.empty()) levels += ", ";
    // The pass has made the list lines bare names.
    levels += Printable(run.level_list[static_cast<std::size_t>(j)]);
  }
  std::string protocols;
  for (int i = 0; i <= run.last_protocol; ++i) {
    const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
    if (!entry.tagged) continue;
    if (!protocols.empty()) protocols += ", ";
    protocols += Entry(entry);
  }
  return "levels " + levels + "; protocols " + protocols + "; replacement " +
         Entry(run.protocol_table[static_cast<std::size_t>(selection.replacement_index)]);
}

// The last part of a DOS name: the file the operator knows.
std::string BareName(const std::string& dos_name) {
  // The colon counts as a separator for names without a backslash: C:ALLUSERS.DAT gives
  // ALLUSERS.DAT. A name with none of the three is returned whole.
  std::size_t cut = dos_name.find_last_of("\\/:");
  return cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
}

// Where a data file was looked for: the board's folder, then each folder of PATH.
std::string SearchedFolders(platform::Dos& dos) {
  std::string searched = "looked in " + DescribedHostPath(dos, ".");
  std::string path;
  for (const std::string& variable : dos.Environment()) {
    if (variable.starts_with("PATH=")) path = variable.substr(5);
  }
  std::vector<std::string> folders = SplitSearchPath(path);
  if (folders.empty()) return searched + "; PATH names no folder";
  searched += ", then along PATH in";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    searched += (i == 0 ? " " : ", ") + Unbroken(Printable(folders[i]));
  }
  return searched;
}

struct Advice {
  FailureKind kind;
  std::string_view next_step;  // what the operator can do about it; empty where nothing helps
};

// What the operator can do about each kind of failure.
const Advice kAdvice[] = {
    {FailureKind::kBoardFileNotFound,
     "start veltra in the board's folder, or name that folder with --board DIR"},
    {FailureKind::kUserFileNotFound,
     "MAKEWILD.DAT names that folder for the user file: is the board's drive there?"},
    {FailureKind::kBoardFileUnusable, ""},
    {FailureKind::kAccessRefused, AccessRefusedStep()},
    {FailureKind::kWriteAccessRefused, WritableUserFileStep()},
    {FailureKind::kFileInUse, "another program holds the file open: run again once it is closed"},
    {FailureKind::kCannotOpen, ""},
    {FailureKind::kLength, ""},
    {FailureKind::kRead, ""},
    {FailureKind::kWrite, "make room on that disk (or make it writable), then run again"},
    {FailureKind::kFlush, "make room on that disk (or make it writable), then run again"},
    {FailureKind::kClose, ""},
    {FailureKind::kFileReplaced,
     "another program moved or replaced the user file while veltra wrote it: see which file the "
     "board uses now, then run again"},
    {FailureKind::kFileCut,
     "another program cut the user file short while veltra wrote it: the records past the cut "
     "were not written; run again once that program has finished"},
    {FailureKind::kJournal, JournalPlaceStep()},
    {FailureKind::kLock, ""},
    {FailureKind::kPlatform, ""},
};
// A kind added without its row would be given no advice in silence.
static_assert(std::size(kAdvice) == kFailureKinds, "every kind of failure has its advice");

std::string NextStep(FailureKind kind) {
  for (const Advice& advice : kAdvice) {
    if (advice.kind == kind) return std::string(advice.next_step);
  }
  return {};
}

// What was asked of a file, with its name.
std::string OperationText(FileOperation operation, const std::string& name) {
  switch (operation) {
    case FileOperation::kOpenForReading:
      return "open " + name + " for reading";
    case FileOperation::kOpenForWriting:
      return "open " + name + " for writing";
    case FileOperation::kFindLength:
      return "find the length of " + name;
    case FileOperation::kRead:
    case FileOperation::kNone:
      return "read " + name;
    case FileOperation::kWrite:
      return "write " + name;
    case FileOperation::kWriteWithoutRoom:
      return "write " + name + " (the system had no room on the disk for the page)";
    case FileOperation::kFlush:
      return "flush " + name + " to disk";
    case FileOperation::kClose:
      return "close " + name;
  }
  return name;
}

bool NotFound(FailureKind kind) {
  return kind == FailureKind::kBoardFileNotFound || kind == FailureKind::kUserFileNotFound;
}

// What failed, in words: the file request, or the report's own message, the whole path of a
// user file not found (the screen cuts a long one from the left).
std::string WhatFailed(const Failure& failure) {
  // The screen keeps the DOS program's words; a failed file request says here what it was.
  if (failure.result_code != 0 && failure.operation != FileOperation::kNone &&
      !failure.dos_name.empty()) {
    return "cannot " + OperationText(failure.operation, Printable(BareName(failure.dos_name)));
  }
  if (failure.kind == FailureKind::kUserFileNotFound) {
    return Printable("Unable to locate " + failure.dos_name);
  }
  return Printable(failure.message);
}

// A user-file folder MAKEWILD.DAT stores without a drive or a root (.\, say) is taken from the
// current folder, wherever MAKEWILD.DAT itself was found (along PATH, say).
bool FromTheCurrentFolder(const std::string& user_file_path) {
  return !user_file_path.empty() && user_file_path[0] != '\\' && user_file_path[0] != '/' &&
         !(user_file_path.size() >= 2 && user_file_path[1] == ':');
}

// Whether the board configuration is in the current folder (DOS's search, case ignored as
// the board's files are found).
bool BoardInCurrentFolder(platform::Dos& dos) {
  platform::FindState state;
  return dos.FindFirst("MAKEWILD.DAT", 0, state) == platform::dos_error::kNone;
}

// What to do about a failure: the advice for its kind, or for a user file not found where the
// board's own folder is the only place its folder is taken from.
std::string NextStepOf(platform::Dos& dos, const Failure& failure) {
  if (failure.kind == FailureKind::kUserFileNotFound && FromTheCurrentFolder(failure.dos_name)) {
    // Started in the board's own folder, the user file is simply not where MAKEWILD.DAT says.
    if (BoardInCurrentFolder(dos)) {
      return "MAKEWILD.DAT stores a folder taken from the current one for the user file, and "
             "this folder, the board's own, holds no such file: put the board's user file there";
    }
    return "MAKEWILD.DAT stores a folder taken from the current one for the user file, so the "
           "board is found only from its own folder: start veltra there, or name it with --board "
           "DIR";
  }
  return NextStep(failure.kind);
}

// A journal named with --journal that could not be made: the state folder has no part in it.
constexpr std::string_view kNamedJournalStep =
    "name a new file in a folder you may write with --journal FILE, or leave --journal out for "
    "one in the state folder; --no-journal keeps none (the run then cannot be undone)";

// An undo's journal goes beside the journal it takes back, whatever XDG_STATE_HOME says.
constexpr std::string_view kUndoJournalStep =
    "make room in that folder, or name the undo's journal with --journal FILE; --no-journal keeps "
    "none (the undo then cannot be taken back)";

std::string NextStepOf(platform::Dos& dos, const Failure& failure, const RunOptions& options) {
  if (failure.kind == FailureKind::kJournal && !options.journal_file.empty())
    return std::string(kNamedJournalStep);
  if (failure.kind == FailureKind::kJournal && !options.journal_folder.empty())
    return std::string(kUndoJournalStep);
  return NextStepOf(dos, failure);
}

// The error line of a failure, the journal's own trouble after it where there was some.
std::string ErrorLine(platform::Dos& dos, const Failure& failure,
                      const std::string& journal_problem, const RunOptions& options) {
  std::string line = "error: " + WhatFailed(failure);
  // The journal's or the lock's own trouble names its file and its reason.
  const std::string& account = !failure.account.empty() ? failure.account : journal_problem;
  if (!account.empty()) {
    std::string next = NextStepOf(dos, failure, options);
    return line + "\nveltra: " + Printable(account) + (next.empty() ? "" : "\nveltra: " + next);
  }
  if (!NotFound(failure.kind) && !failure.dos_name.empty()) {
    line += " - " + DescribedHostPath(dos, failure.dos_name, failure.host_path);
  }
  if (failure.host_error != 0) line += ": " + platform::HostErrorText(failure.host_error);
  if (failure.result_code != 0) {
    line += " (shown as ECode error " + std::to_string(failure.result_code) + ")";
  } else if (failure.failure_number != 0) {
    line += " (shown as TRACEBACK " + std::to_string(failure.failure_number) + ")";
  }
  if (failure.kind == FailureKind::kBoardFileNotFound) {
    line += " (" + SearchedFolders(dos) + ")";
  }
  std::string next = NextStepOf(dos, failure, options);
  if (!next.empty()) line += "\nveltra: " + next;
  return line;
}

std::string JournalLine(const Program& program) {
  const RunOutcome& outcome = program.outcome;
  if (program.options.dry_run) return {};
  if (!program.options.keep_journal)
    return "no journal kept (--no-journal): this run cannot be undone";
  // The journal is made with the first byte that changes.
  if (outcome.journal_path.empty()) {
    const bool journal_failed = outcome.failure && outcome.failure->kind == FailureKind::kJournal;
    return outcome.journal_problem.empty() && !journal_failed
               ? "no journal: no byte of the user file was changed"
               : std::string();
  }
  // An undo cut short is finished by the next bare undo; taking it back would put back what it
  // restored.
  std::string journal = "journal " + Unbroken(Printable(outcome.journal_path));
  if (outcome.undo && !outcome.pass_completed) return journal;
  return journal + "\nveltra: " +
         SuggestedCommand("to take it back", {"veltra", "--undo", outcome.journal_path});
}

// How the run ended: stopped, failed, done, or done with nothing changed.
void AddHowItEnded(Program& program, int exit_status, std::vector<std::string>& lines) {
  const RunOutcome& outcome = program.outcome;
  bool stopped = !outcome.settled_status && exit_status > 128;
  if (stopped) {
    lines.push_back(
        "stopped by signal " + std::to_string(exit_status - 128) +
        (outcome.pass_started
             ? "; the last record written was " + PlainNumberText(outcome.last_record_written) +
                   ", " + Count(outcome.records_changed, "record was", "records were") + " changed"
             : "; nothing was changed"));
  } else if (outcome.failure) {
    lines.push_back(
        ErrorLine(program.dos, *outcome.failure, outcome.journal_problem, program.options));
    if (!outcome.pass_started || program.options.dry_run || outcome.records_changed == 0) {
      lines.push_back("nothing was changed");
    } else {
      lines.push_back(
          Count(outcome.records_changed, "record was", "records were") +
          " changed before the error" +
          (outcome.records_changed > 0
               ? ", the last of them record " + PlainNumberText(outcome.last_record_written)
               : ""));
    }
  } else if (outcome.pass_completed) {
    lines.push_back(program.options.dry_run
                        ? "dry run: " + Count(outcome.records_changed, "record", "records") +
                              " would change; nothing was written"
                        : Count(outcome.records_changed, "record", "records") + " changed");
  } else {
    lines.push_back("nothing was changed");
  }
}

}  // namespace

std::string DescribedHostPath(platform::Dos& dos, const std::string& dos_name,
                              const std::string& opened_path) {
  platform::HostName host = dos.DescribeName(dos_name);
  std::string text =
      Unbroken(Printable(!opened_path.empty() ? opened_path
                         : host.path.empty()  ? dos_name
                                              : platform::AbsoluteHostPath(host.path)));
  if (!host.drive_root.empty() && dos_name.size() >= 2 && dos_name[1] == ':') {
    text += " (drive " + ascii::ToUpper(dos_name.substr(0, 2)) + " taken as " +
            Unbroken(Printable(host.drive_root)) +
            ", the nearest folder above the current one that holds the path; VELTRA_DRIVE_" +
            ascii::ToUpper(dos_name.substr(0, 1)) + " names another)";
  } else if (!host.drive_root.empty()) {
    text += " (the drive's root taken as " + Unbroken(Printable(host.drive_root)) + ")";
  }
  return text;
}

std::string RunSummary(Program& program, int exit_status) {
  const RunOutcome& outcome = program.outcome;
  const RunState& run = program.run;
  // An error after the start screen always says what it was, the board files unfound too.
  if (run.user_file_path.empty() && program.access.file_name.empty() && !outcome.failure) {
    return {};
  }
  std::vector<std::string> lines;
  if (!run.user_file_path.empty()) {
    // The file the name search found, as its handle tells it, once it was opened.
    lines.push_back("user file " +
                    DescribedHostPath(program.dos, run.user_file_path, outcome.user_file.path));
  }
  if (!outcome.lock_notice.empty()) lines.push_back(Printable(outcome.lock_notice));
  if (outcome.pass_started && program.selection.replacement_index != 0) {
    lines.push_back(Choices(program));
  }
  AddHowItEnded(program, exit_status, lines);
  if (outcome.records_changed_meanwhile > 0) {
    lines.push_back(Count(outcome.records_changed_meanwhile, "record", "records") +
                    " left alone: another node changed the protocol meanwhile");
  }
  if (outcome.pass_started) {
    std::string journal = JournalLine(program);
    if (!journal.empty()) lines.push_back(journal);
  }
  std::string text;
  for (const std::string& line : lines) text += "veltra: " + line + "\n";
  return FittedLines(text);
}

}  // namespace veltra
