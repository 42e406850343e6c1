#include "rewrite/undo.hpp"

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "dosfile/commit_file.hpp"
#include "journal/journal_stack.hpp"
#include "journal/pass_journal.hpp"
#include "platform/failure.hpp"
#include "platform/host_system.hpp"
#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/user_file_lock.hpp"
#include "testhook/record_hold.hpp"

namespace veltra {

namespace {

enum class RecordNow { kRestorable, kAsBefore, kChangedSince, kAnotherUser, kBeyondEnd };

// What the record an entry names holds now (read into record_buffer).
RecordNow Examine(Program& program, const journal::ByteChange& change) {
  ReadRecord(program, change.record_number);
  RecordAccess& access = program.access;
  if (access.transfer_count < static_cast<std::size_t>(access.record_length)) {
    return RecordNow::kBeyondEnd;
  }
  if (!journal::NamesUser(change,
                          DecodeUserRecord(std::string_view(access.record_buffer)).user_name)) {
    return RecordNow::kAnotherUser;
  }
  auto byte = static_cast<std::uint8_t>(access.record_buffer[kProtocolCodeOffset]);
  if (byte == change.new_byte) return RecordNow::kRestorable;
  return byte == change.old_byte ? RecordNow::kAsBefore : RecordNow::kChangedSince;
}

// Whether the record an entry names is the one the run changed: it holds that user (a journal
// of the first version names none: the byte the run wrote, or the one before it).
bool FindsItsRecord(Program& program, const journal::ByteChange& change) {
  RecordNow now = Examine(program, change);
  if (change.user) return now != RecordNow::kAnotherUser && now != RecordNow::kBeyondEnd;
  return now == RecordNow::kRestorable || now == RecordNow::kAsBefore;
}

// Before anything is written: a journal none of whose records holds what it names is of
// another file that took the identity (an inode reused) or of records since moved.
void RefuseForeignJournal(Program& program, journal::JournalReader& journal,
                          const std::string& journal_path) {
  if (journal.check().entries == 0) return;
  bool found = false;
  std::string problem;
  bool read = journal.ForEach(
      false,
      [&](const journal::ByteChange& change) {
        found = FindsItsRecord(program, change);
        return !found;
      },
      problem);
  if (read && found) return;
  program.run.context_message = "The journal does not fit this ALLUSERS.DAT - nothing was changed";
  ErrorTrap(program, FailureKind::kJournal,
            read ? "no record the journal " + journal_path +
                       " names holds the user it was written for: it belongs to another file, "
                       "or the records have moved since"
                 : "the journal " + journal_path + " is " + problem);
}

struct UndoProgress {
  UndoCounts counts;
  std::int64_t since_name_checked = 0;
};

void ConfirmUserFileNamed(Program& program, UndoProgress& progress) {
  if (!UserFileStillNamed(program)) {
    SyncPassJournal(program);
    int ignored = 0;
    CommitFile(program.dos, program.access.file_handle, ignored);
    program.run.context_message = "ALLUSERS.DAT was moved or replaced: up to " +
                                  std::to_string(progress.since_name_checked) +
                                  " restored in the old file";
    ErrorTrap(program, FailureKind::kFileReplaced);
  }
  progress.since_name_checked = 0;
}

// Counts a change whose record does not hold the byte the run wrote; false for one that does.
bool CountedAsLeft(RecordNow now, UndoCounts& counts) {
  switch (now) {
    case RecordNow::kBeyondEnd:
      ++counts.beyond_end;
      return true;
    case RecordNow::kAnotherUser:
      ++counts.another_user;
      return true;
    case RecordNow::kAsBefore:
      ++counts.already_as_before;
      return true;
    case RecordNow::kChangedSince:
      ++counts.changed_since;
      return true;
    case RecordNow::kRestorable:
      break;
  }
  return false;
}

void CountRewrite(Program& program, RewriteOutcome outcome, const journal::ByteChange& change,
                  UndoProgress& progress) {
  UndoCounts& counts = progress.counts;
  switch (outcome) {
    case RewriteOutcome::kWritten:
      ++counts.restored;
      ++progress.since_name_checked;
      program.outcome.records_changed = counts.restored;
      program.outcome.last_record_written = change.record_number;
      return;
    case RewriteOutcome::kChangedMeanwhile:
      ++counts.changed_since;
      return;
    case RewriteOutcome::kRecordGone:
      ++counts.beyond_end;
      return;
  }
}

// What the record an entry names holds now, seen where the window shows it.
RecordNow ExamineInWindow(UserRecordWindows& windows, const journal::ByteChange& change) {
  if (!windows.Reach(change.record_number)) return RecordNow::kBeyondEnd;
  std::string_view record = windows.Record(change.record_number);
  if (!journal::NamesUser(change, DecodeUserRecord(record).user_name)) {
    return RecordNow::kAnotherUser;
  }
  auto byte = static_cast<std::uint8_t>(record[kProtocolCodeOffset]);
  if (byte == change.new_byte) return RecordNow::kRestorable;
  return byte == change.old_byte ? RecordNow::kAsBefore : RecordNow::kChangedSince;
}

// The old byte goes back only where the record still holds its user and the byte the run
// wrote. Through a mapped window the record is looked at in place and the byte swapped against
// the run's, so a byte another node writes meanwhile stays; a window copied when it opened may
// be older than another node's latest write, so without a mapping each record is read whole
// just before its write, and the old byte written from what was read.
void Restore(Program& program, UserRecordWindows& windows, const journal::ByteChange& change,
             UndoProgress& progress) {
  if (progress.since_name_checked >= platform::host_system::kWritesBetweenNameChecks) {
    ConfirmUserFileNamed(program, progress);
  }
  const bool live = !windows.Reach(change.record_number) || windows.live();
  if (!live) windows.Close();
  if (CountedAsLeft(live ? ExamineInWindow(windows, change) : Examine(program, change),
                    progress.counts)) {
    return;
  }
  const std::string_view record =
      live ? windows.Record(change.record_number) : std::string_view(program.access.record_buffer);
  const std::uint64_t user = UserCheckOf(program, DecodeUserRecord(record).user_name);
  if (!live) {
    WriteProtocolCode(program, change.record_number, change.old_byte, user);
    CountRewrite(program, RewriteOutcome::kWritten, change, progress);
    return;
  }
  CountRewrite(program, windows.Swap(change.record_number, change.new_byte, change.old_byte, user),
               change, progress);
}

std::string AbsoluteBoardFolder(Program& program) {
  return platform::AbsoluteHostPath(program.dos.DescribeName(".").path);
}

journal::JournalHeader UndoHeader(Program& program, const journal::JournalReader& journal,
                                  const std::string& journal_path) {
  journal::JournalHeader header = journal.header();
  header.version = journal::kCurrentVersion;
  header.kind = "undo";
  header.undoes = platform::AbsoluteHostPath(journal_path);
  header.undoes_sequence = journal.header().sequence;
  header.time = platform::UtcNow().text;
  if (header.board.empty()) header.board = AbsoluteBoardFolder(program);
  return header;
}

// Every change, newest first, so that a byte journaled twice ends with its first old value.
void RestoreAll(Program& program, journal::JournalReader& journal, UndoProgress& progress) {
  std::string problem;
  const RecordHold hold = RecordHold::For(program, HoldPhase::kUndo);
  UserRecordWindows windows(program, UserRecordWindows::kWindowBytes);
  bool read = journal.ForEach(
      true,
      [&](const journal::ByteChange& change) {
        hold.At(program, change.record_number);
        // Held, the test's node acts on the file as it is now, not as a window saw it.
        if (hold.record() == change.record_number) windows.Close();
        Restore(program, windows, change, progress);
        if (program.machine.ProgressDue()) {
          SyncPassJournalIfDue(program);
          program.machine.Yield();
        }
        return true;
      },
      problem);
  // Every change is taken back; the file and the journal are not flushed yet.
  if (read) hold.At(program, kLoopEnd);
  if (!read) {
    SyncPassJournal(program);
    program.run.context_message = "The journal could not be read to its end";
    ErrorTrap(program, FailureKind::kJournal, problem);
  }
}

}  // namespace

bool FileStillHolds(Program& program, const journal::ByteChange& change) {
  // Records of another length now: the entry's record is not where it was.
  if (change.offset != ProtocolByteOffset(change.record_number, program.access.record_length)) {
    return false;
  }
  return Examine(program, change) == RecordNow::kRestorable;
}

std::string WhyNotOfThisFile(Program& program, const journal::JournalHeader& header,
                             const std::string& journal_path) {
  const platform::OpenFileFacts& file = program.outcome.user_file;
  const std::string journal_file = header.user_file + " (device " + std::to_string(header.device) +
                                   ", inode " + std::to_string(header.inode) + ")";
  const std::string start = "the journal " + journal_path + " belongs to " + journal_file;
  if (header.user_file == file.path) {
    if (journal::OfSamePath(header, file)) return {};
    return start + ", which was replaced since by another file (inode " +
           std::to_string(file.inode) +
           "): its entries do not name their users, so they cannot be checked against "
           "the records now";
  }
  std::optional<platform::FileIdentity> there = program.journal_host.IdentityOf(header.user_file);
  std::string why;
  if (!there) {
    why = "that file is not there any more (moved or removed)";
  } else if (there->device == header.device && there->inode == header.inode) {
    why = "that file is still there: it is another board's user file";
  } else {
    why = "another file is there now";
  }
  const std::string current = AbsoluteBoardFolder(program);
  if (!header.board.empty() && header.board != current) {
    why += "; the journal's board is " + header.board + ", not " + current;
  }
  return start + ", not to " + file.path + ": " + why;
}

std::vector<journal::StackEntry> ReadBoardStack(Program& program, const std::string& folder) {
  const platform::OpenFileFacts file = program.outcome.user_file;
  OpenUserFile(program);
  journal::StackOf of;
  of.file = &file;
  of.board_name_part = JournalNameBoardPart(program.run.board_name);
  of.holds = [&program](const journal::ByteChange& change) {
    return FileStillHolds(program, change);
  };
  std::vector<journal::StackEntry> stack = journal::ReadStack(program.journal_host, folder, of);
  CloseBoardFile(program);
  program.outcome.user_file = file;
  return stack;
}

std::optional<journal::JournalReader> LoadJournalFor(Program& program, const std::string& path,
                                                     std::string& problem) {
  std::optional<journal::JournalReader> journal =
      journal::OpenJournal(program.journal_host, path, problem);
  if (!journal || !journal->Check(problem)) {
    problem = "the journal " + path + " is " + problem;
    return std::nullopt;
  }
  // What the user file is comes from its open handle, as the run that wrote the journal saw
  // its own.
  const platform::OpenFileFacts& file = program.outcome.user_file;
  if (file.path.empty()) {
    problem = "cannot tell which host file " + program.run.user_file_path + " is";
    return std::nullopt;
  }
  const journal::JournalHeader& header = journal->header();
  if (!journal::BelongsTo(header, file)) {
    problem = WhyNotOfThisFile(program, header, path);
    if (!problem.empty()) return std::nullopt;
  }
  // Entries of the first version name no user: records dropped from the file since (a pack)
  // would move every later one under them, into other users' records.
  if (header.version < 2 && file.size < header.size) {
    problem = "the user file " + file.path + " holds " + std::to_string(file.size) +
              " bytes, fewer than the " + std::to_string(header.size) +
              " it held when the journal " + path + " was written: records were removed since";
    return std::nullopt;
  }
  return journal;
}

UndoCounts UndoChanges(Program& program, journal::JournalReader& journal,
                       const std::string& journal_path) {
  program.machine.SetBreakPolicy(platform::BreakPolicy::kDefer);
  const platform::OpenFileFacts checked = program.outcome.user_file;
  OpenUserFile(program);
  FollowUserFile(program);
  // The file opened must be the one the journal was checked against before.
  const platform::OpenFileFacts& opened = program.outcome.user_file;
  if (opened.device != checked.device || opened.inode != checked.inode) {
    program.run.context_message = "ALLUSERS.DAT was replaced before the undo could start";
    ErrorTrap(program, FailureKind::kFileReplaced);
  }
  if (program.access.record_length != journal.header().record_length) {
    program.run.context_message =
        "ALLUSERS.DAT records are " + std::to_string(program.access.record_length) +
        " bytes now, not " + std::to_string(journal.header().record_length) + " as journaled";
    ErrorTrap(program, FailureKind::kJournal);
  }
  RefuseForeignJournal(program, journal, journal_path);
  StartJournal(program, UndoHeader(program, journal, journal_path),
               platform::FolderOf(platform::AbsoluteHostPath(journal_path)));
  program.outcome.pass_started = true;
  program.outcome.undo = true;

  UndoProgress progress;
  try {
    RestoreAll(program, journal, progress);
  } catch (const platform::Interrupted&) {
    CommitOnStop(program);
    throw;
  }
  SyncPassJournal(program);
  program.access.operation = FileOperation::kFlush;
  CommitFile(program.dos, program.access.file_handle, program.access.result_code);
  if (program.access.result_code != 0) ReportFileError(program, FileRequestKind(program.access));
  ConfirmUserFileNamed(program, progress);
  CompletePassJournal(program);
  program.outcome.pass_completed = true;
  program.outcome.settled_status = 0;
  program.machine.AllowStops();
  CloseBoardFile(program);
  return progress.counts;
}

}  // namespace veltra
