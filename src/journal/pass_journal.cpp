#include "journal/pass_journal.hpp"

#include <cctype>

#include "boardfiles/change_log.hpp"
#include "dosfile/commit_file.hpp"
#include "journal/journal_stack.hpp"
#include "journal/journal_writer.hpp"
#include "platform/failure.hpp"
#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

namespace {

constexpr std::size_t kLongestBoardPart = 30;

}  // namespace

// Letters and digits, other runs of bytes as "-".
std::string JournalNameBoardPart(std::string_view board_name) {
  std::string part;
  for (char c : board_name) {
    if (part.size() >= kLongestBoardPart) break;
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      part += c;
    } else if (!part.empty() && part.back() != '-') {
      part += '-';
    }
  }
  while (!part.empty() && part.back() == '-') part.pop_back();
  return part.empty() ? "board" : part;
}

namespace {

// A new journal's path in `folder`, named by the time and the board.
std::string NewJournalPath(Program& program, const std::string& folder) {
  std::string stem = platform::PathInFolder(
      folder, platform::UtcNow().compact + "-" + JournalNameBoardPart(program.run.board_name));
  std::string path = stem + kJournalSuffix;
  // Two runs within a second on the same board each get a journal of their own.
  for (int n = 2; program.journal_host.IdentityOf(path) && n < 1000; ++n) {
    path = stem + "-" + std::to_string(n) + kJournalSuffix;
  }
  return path;
}

// The journal this run writes: the one the command line names, or a new one in `folder` (the
// state folder when none is given); empty with `problem` set when there is no state folder.
std::string JournalPathOfRun(Program& program, std::string& problem,
                             const std::string& folder = {}) {
  if (!program.options.journal_file.empty()) return program.options.journal_file;
  if (!folder.empty()) return NewJournalPath(program, folder);
  return DefaultJournalPath(program, problem);
}

[[noreturn]] void JournalFailed(Program& program, std::string problem, bool before_any_change) {
  program.run.context_message = before_any_change
                                    ? "Unable to write the journal - nothing was changed"
                                    : "Unable to write the journal - the run stopped";
  ErrorTrap(program, FailureKind::kJournal, std::move(problem));
}

// The journal as the pass sees it. Its file is made just before the first byte changes, so
// that a run that changes nothing leaves none; it then holds what the open user file is. An
// undo that ran to its end leaves its journal even when it changed nothing (every record was
// changed since): that journal is what tells that the run is taken back.
class PassJournal : public ChangeLog {
 public:
  PassJournal(Program& program, journal::JournalHeader header, std::string folder)
      : program_(program), header_(std::move(header)), folder_(std::move(folder)) {}

  void BeforeWrite(Program& program, const ByteWrite& change) override {
    // A byte that keeps its value is no change to take back.
    if (change.old_byte == change.new_byte) return;
    if (!writer_) writer_ = Create(program);
    if (int error = writer_->Note({change.record_number, change.offset, change.old_byte,
                                   change.new_byte, change.user_check, std::nullopt})) {
      JournalFailed(
          program,
          "cannot write the journal " + writer_->path() + ": " + platform::HostErrorText(error),
          writer_->entries() == 0);
    }
  }
  std::uint64_t UserCheck(std::string_view user_name) const override {
    return journal::SipHash24(header_.user_key, user_name);
  }
  int Sync() override { return writer_ ? writer_->Sync() : 0; }
  int SyncIfDue() override { return writer_ ? writer_->SyncIfDue() : 0; }
  int Complete() override {
    if (!writer_ && header_.kind == "undo") writer_ = Create(program_);
    return writer_ ? writer_->Complete() : 0;
  }
  int Finish() override { return writer_ ? writer_->Finish() : 0; }
  const std::string& path() const override { return writer_ ? writer_->path() : no_path_; }

 private:
  std::unique_ptr<journal::JournalWriter> Create(Program& program);

  Program& program_;
  journal::JournalHeader header_;
  std::string folder_;  // where a journal the command line does not name goes
  std::unique_ptr<journal::JournalWriter> writer_;
  std::string no_path_;
};

std::unique_ptr<journal::JournalWriter> PassJournal::Create(Program& program) {
  const platform::OpenFileFacts& file = program.outcome.user_file;
  // A journal that cannot say which file it belongs to could never be taken back.
  if (file.path.empty()) {
    JournalFailed(program, "cannot tell which host file " + program.run.user_file_path + " is",
                  true);
  }
  header_.user_file = file.path;
  header_.size = file.size;
  header_.device = file.device;
  header_.inode = file.inode;
  header_.time = platform::UtcNow().text;
  std::string problem;
  std::string path = JournalPathOfRun(program, problem, folder_);
  if (path.empty()) JournalFailed(program, problem, true);
  platform::JournalHost& host = program.journal_host;
  // Taken while this run holds the user file's lock: no other run of it takes the same.
  header_.sequence = journal::NextSequence(host, platform::FolderOf(path));
  std::unique_ptr<journal::JournalWriter> writer =
      journal::CreateJournal(host, path, header_, problem, [&host] { return host.SteadyNow(); });
  if (!writer) JournalFailed(program, problem, true);
  program.outcome.journal_path = path;
  return writer;
}

}  // namespace

std::string DefaultJournalPath(Program& program, std::string& problem) {
  platform::JournalFolder folder =
      program.journal_host.FindJournalFolder(program.dos.Environment());
  if (folder.path.empty()) {
    problem = folder.problem;
    return {};
  }
  return NewJournalPath(program, folder.path);
}

journal::JournalHeader PassJournalHeader(Program& program) {
  RunState& run = program.run;
  journal::JournalHeader header;
  header.board = platform::AbsoluteHostPath(program.dos.DescribeName(".").path);
  header.record_length = program.access.record_length;
  for (int j = 0; j <= run.last_level; ++j) {
    if (program.selection.level_tagged[static_cast<std::size_t>(j)]) {
      header.levels.push_back(run.level_list[static_cast<std::size_t>(j)]);
    }
  }
  for (int i = 0; i <= run.last_protocol; ++i) {
    const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
    if (entry.tagged) header.protocols.push_back(entry.letter);
  }
  const ProtocolEntry& replacement =
      run.protocol_table[static_cast<std::size_t>(program.selection.replacement_index)];
  header.replacement = replacement.letter + " " + replacement.name;
  return header;
}

void StartPassJournal(Program& program) {
  if (program.options.dry_run || !program.options.keep_journal) return;
  StartJournal(program, PassJournalHeader(program));
}

void StartJournal(Program& program, const journal::JournalHeader& header,
                  const std::string& folder) {
  if (program.options.dry_run || !program.options.keep_journal) return;
  // Every journal names its users under a key of its own, drawn before the first entry.
  journal::JournalHeader keyed = header;
  if (int error = program.journal_host.FillRandom(keyed.user_key)) {
    JournalFailed(program,
                  "cannot draw the journal's key from the system's random source: " +
                      platform::HostErrorText(error),
                  true);
  }
  program.change_log = std::make_shared<PassJournal>(program, keyed, folder);
}

void CheckJournalCanBeMade(Program& program) {
  if (program.options.dry_run || !program.options.keep_journal) return;
  std::string problem;
  std::string path = JournalPathOfRun(program, problem, program.options.journal_folder);
  if (path.empty()) JournalFailed(program, problem, true);
  platform::JournalHost& host = program.journal_host;
  int error = 0;
  std::unique_ptr<platform::AppendFile> file = host.CreateAppendFile(path, error);
  if (!file) {
    JournalFailed(
        program, "cannot create the journal " + path + ": " + platform::HostErrorText(error), true);
  }
  // The trial file goes again at once: the journal itself is made at the first change.
  file->Finish();
  file.reset();
  if (int removed = host.RemoveFile(path)) {
    JournalFailed(
        program,
        "cannot remove the trial journal " + path + ": " + platform::HostErrorText(removed), true);
  }
}

namespace {

void EndIfNotSynced(Program& program, int error) {
  if (error == 0) return;
  JournalFailed(program,
                "cannot put the journal " + program.change_log->path() +
                    " on the disk: " + platform::HostErrorText(error),
                false);
}

}  // namespace

void SyncPassJournal(Program& program) {
  if (program.change_log) EndIfNotSynced(program, program.change_log->Sync());
}

void CompletePassJournal(Program& program) {
  if (program.change_log) EndIfNotSynced(program, program.change_log->Complete());
}

void SyncPassJournalIfDue(Program& program) {
  if (program.change_log) EndIfNotSynced(program, program.change_log->SyncIfDue());
}

void SyncJournalOnStop(Program& program) {
  if (!program.change_log) return;
  if (int error = program.change_log->Sync()) {
    program.outcome.journal_problem = "cannot put the journal " + program.change_log->path() +
                                      " on the disk: " + platform::HostErrorText(error);
  }
}

void CommitOnStop(Program& program) {
  try {
    SyncJournalOnStop(program);
    int ignored = 0;
    CommitFile(program.dos, program.access.file_handle, ignored);
  } catch (const platform::AbruptEnd& end) {
    if (end.cause != platform::AbruptEnd::Cause::kPlatformFailure) throw;
  }
}

void FinishPassJournal(Program& program) {
  if (!program.change_log) return;
  if (int error = program.change_log->Finish();
      error != 0 && program.outcome.journal_problem.empty()) {
    program.outcome.journal_problem = "cannot close the journal " + program.change_log->path() +
                                      ": " + platform::HostErrorText(error);
  }
  program.change_log.reset();
}

}  // namespace veltra
