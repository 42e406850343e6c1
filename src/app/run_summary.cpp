#include "app/run_summary.hpp"

#include "app/main_sequence.hpp"
#include "app/options.hpp"
#include "dosfile/device_error_guard.hpp"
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
  std::string levels;
  for (int j = 0; j <= run.last_level; ++j) {
    if (!run.level_tagged[static_cast<std::size_t>(j)]) continue;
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
         Entry(run.protocol_table[static_cast<std::size_t>(run.replacement_index)]);
}

// The last part of a DOS name: the file the operator knows.
std::string BareName(const std::string& dos_name) {
  std::size_t cut = dos_name.find_last_of("\\/:");
  return cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
}

// Where a data file was looked for: the board's folder, then each folder of PATH.
std::string SearchedFolders(Program& program) {
  std::string searched = "looked in " + DescribedHostPath(program, ".");
  std::string path;
  for (const std::string& variable : program.dos.Environment()) {
    if (variable.starts_with("PATH=")) path = variable.substr(5);
  }
  std::vector<std::string> folders = SplitSearchPath(path);
  if (folders.empty()) return searched + "; PATH names no folder";
  searched += ", then along PATH in";
  for (std::size_t i = 0; i < folders.size(); ++i) {
    searched += (i == 0 ? " " : ", ") + Printable(folders[i]);
  }
  return searched;
}

// What the operator can do about the error, where there is something; empty otherwise.
std::string NextStep(const Program& program) {
  const RunOutcome& outcome = program.outcome;
  const std::string& message = program.run.context_message;
  if (message == "Unable to locate MAKEWILD.DAT" || message == "Unable to locate SECLEVEL.DAT") {
    return "start veltra in the board's folder, or name that folder with --board DIR";
  }
  if (!program.run.user_file_path.empty() && message.starts_with("Unable to locate")) {
    return "MAKEWILD.DAT names that folder for the user file: is the board's drive there?";
  }
  constexpr platform::DosError kSharingViolation = 32;  // DOS with SHARE, and Windows
  int code = outcome.file_error_code.value_or(0);
  if (code == RefusedResult(platform::dos_error::kAccessDenied)) {
    return outcome.file_operation == "open {} for writing"
               ? "the user file must be writable by whoever runs veltra: check its owner and "
                 "permissions (--dry-run only reads it)"
               : "check the file's owner and permissions";
  }
  if (code == RefusedResult(kSharingViolation)) {
    return "another program holds the file open: run again once it is closed";
  }
  if (outcome.file_operation.starts_with("write {}") ||
      outcome.file_operation == "flush {} to disk") {
    return "make room on that disk (or make it writable), then run again";
  }
  return {};
}

std::string ErrorLine(Program& program) {
  const RunOutcome& outcome = program.outcome;
  const RunState& run = program.run;
  // The screen cuts a long path from the left; here it is whole.
  std::string message =
      !run.user_file_path.empty() && run.context_message == UnableToLocate(run.user_file_path)
          ? "Unable to locate " + run.user_file_path
          : run.context_message;
  std::string file = outcome.open_file_name;
  // The screen keeps the DOS program's words; a failed file request says here what it was.
  std::string line = "error: ";
  if (outcome.file_error_code && !outcome.file_operation.empty() && !file.empty()) {
    std::string operation = outcome.file_operation;
    std::size_t at = operation.find("{}");
    if (at != std::string::npos) operation.replace(at, 2, Printable(BareName(file)));
    line += "cannot " + operation;
  } else {
    line += Printable(message);
  }
  // The journal's own trouble names the journal and its reason.
  if (!outcome.journal_problem.empty())
    return line + "\nveltra: " + Printable(outcome.journal_problem);
  if (program.run.context_message.starts_with("Unable to locate")) file.clear();
  if (!file.empty()) {
    line += " - " + DescribedHostPath(program, file,
                                      file == run.user_file_path ? outcome.user_file.path : "");
  }
  if (int error = program.dos.LastHostError()) line += ": " + platform::HostErrorText(error);
  if (outcome.file_error_code) {
    line += " (shown as ECode error " + std::to_string(*outcome.file_error_code) + ")";
  } else if (program.failure.failure_code != 0) {
    line += " (shown as TRACEBACK " + std::to_string(program.failure.failure_code) + ")";
  }
  if (message == "Unable to locate MAKEWILD.DAT" || message == "Unable to locate SECLEVEL.DAT") {
    line += " (" + SearchedFolders(program) + ")";
  }
  std::string next = NextStep(program);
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
    return outcome.journal_problem.empty() ? "no journal: no byte of the user file was changed"
                                           : std::string();
  }
  // An undo cut short is finished by the next bare undo; taking it back would put back what it
  // restored.
  if (outcome.undo && !outcome.pass_completed) return "journal " + Printable(outcome.journal_path);
  return "journal " + Printable(outcome.journal_path) +
         "\nveltra: to take it back: veltra --undo " + Printable(outcome.journal_path);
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
  } else if (outcome.settled_status == 1) {
    lines.push_back(ErrorLine(program));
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

std::string DescribedHostPath(Program& program, const std::string& dos_name,
                              const std::string& opened_path) {
  platform::HostName host = program.dos.DescribeName(dos_name);
  std::string text = Printable(!opened_path.empty() ? opened_path
                               : host.path.empty()  ? dos_name
                                                    : platform::AbsoluteHostPath(host.path));
  if (!host.drive_root.empty() && dos_name.size() >= 2 && dos_name[1] == ':') {
    text += " (drive " + ascii::ToUpper(dos_name.substr(0, 2)) + " taken as " +
            Printable(host.drive_root) +
            ", the nearest folder above the current one that holds the path; VELTRA_DRIVE_" +
            ascii::ToUpper(dos_name.substr(0, 1)) + " names another)";
  } else if (!host.drive_root.empty()) {
    text += " (the drive's root taken as " + Printable(host.drive_root) + ")";
  }
  return text;
}

std::string RunSummary(Program& program, int exit_status) {
  const RunOutcome& outcome = program.outcome;
  const RunState& run = program.run;
  // An error after the start screen always says what it was, the board files unfound too.
  if (run.user_file_path.empty() && outcome.open_file_name.empty() && outcome.settled_status != 1) {
    return {};
  }
  std::vector<std::string> lines;
  if (!run.user_file_path.empty()) {
    // The file the name search found, as its handle tells it, once it was opened.
    lines.push_back("user file " +
                    DescribedHostPath(program, run.user_file_path, outcome.user_file.path));
  }
  if (!outcome.lock_notice.empty()) lines.push_back(Printable(outcome.lock_notice));
  if (outcome.pass_started && run.replacement_index != 0) lines.push_back(Choices(program));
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
  return text;
}

}  // namespace veltra
