#include "journal/pass_journal.hpp"

#include <cctype>

#include "errors/error_trap.hpp"
#include "journal/journal_writer.hpp"
#include "platform/journal_host.hpp"

namespace veltra {

namespace {

constexpr std::size_t kLongestBoardPart = 30;

// The board's name as a part of a file name: letters and digits, other runs of bytes as "-".
std::string FileNamePart(std::string_view board_name) {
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

[[noreturn]] void JournalFailed(Program& program, std::string problem, bool before_any_change) {
  program.outcome.journal_problem = std::move(problem);
  program.run.context_message = before_any_change
                                    ? "Unable to write the journal - nothing was changed"
                                    : "Unable to write the journal - the run stopped";
  ErrorTrap(program);
}

// The journal as the pass sees it.
class PassJournal : public ChangeLog {
 public:
  explicit PassJournal(std::unique_ptr<journal::JournalWriter> writer)
      : writer_(std::move(writer)) {}

  void BeforeWrite(Program& program, const ByteWrite& change) override {
    // A byte that keeps its value is no change to take back.
    if (change.old_byte == change.new_byte) return;
    if (int error = writer_->Note(
            {change.record_number, change.offset, change.old_byte, change.new_byte})) {
      JournalFailed(
          program,
          "cannot write the journal " + writer_->path() + ": " + platform::HostErrorText(error),
          writer_->entries() == 0);
    }
  }
  int Sync() override { return writer_->Sync(); }
  int SyncIfDue() override { return writer_->SyncIfDue(); }
  int Finish() override { return writer_->Finish(); }
  const std::string& path() const override { return writer_->path(); }

 private:
  std::unique_ptr<journal::JournalWriter> writer_;
};

}  // namespace

std::string DefaultJournalPath(Program& program, std::string& problem) {
  platform::JournalFolder folder = platform::FindJournalFolder(program.dos.Environment());
  if (folder.path.empty()) {
    problem = folder.problem;
    return {};
  }
  std::string stem = platform::PathInFolder(
      folder.path, platform::UtcNow().compact + "-" + FileNamePart(program.run.board_name));
  std::string path = stem + kJournalSuffix;
  // Two runs within a second on the same board each get a journal of their own.
  for (int n = 2; platform::IdentityOf(path) && n < 1000; ++n) {
    path = stem + "-" + std::to_string(n) + kJournalSuffix;
  }
  return path;
}

journal::JournalHeader PassJournalHeader(Program& program) {
  RunState& run = program.run;
  journal::JournalHeader header;
  header.user_file = platform::AbsoluteHostPath(program.dos.DescribeName(run.user_file_path).path);
  if (auto identity = platform::IdentityOf(header.user_file)) {
    header.size = identity->size;
    header.device = identity->device;
    header.inode = identity->inode;
  }
  header.record_length = program.access.record_length;
  header.time = platform::UtcNow().text;
  for (int j = 0; j <= run.last_level; ++j) {
    if (run.level_tagged[static_cast<std::size_t>(j)]) {
      header.levels.push_back(run.level_list[static_cast<std::size_t>(j)]);
    }
  }
  for (int i = 0; i <= run.last_protocol; ++i) {
    const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
    if (entry.tagged) header.protocols.push_back(entry.letter);
  }
  const ProtocolEntry& replacement =
      run.protocol_table[static_cast<std::size_t>(run.replacement_index)];
  header.replacement = replacement.letter + " " + replacement.name;
  return header;
}

void StartPassJournal(Program& program) {
  if (program.options.dry_run || !program.options.keep_journal) return;
  StartJournal(program, PassJournalHeader(program));
}

void StartJournal(Program& program, const journal::JournalHeader& header) {
  if (program.options.dry_run || !program.options.keep_journal) return;
  std::string problem;
  std::string path = program.options.journal_file;
  if (path.empty()) path = DefaultJournalPath(program, problem);
  if (path.empty()) JournalFailed(program, problem, true);
  std::unique_ptr<journal::JournalWriter> writer =
      journal::CreateJournal(path, header, problem, program.options.create_journal_file);
  if (!writer) JournalFailed(program, problem, true);
  program.outcome.journal_path = path;
  program.change_log = std::make_shared<PassJournal>(std::move(writer));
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
