#include "rewrite/undo.hpp"

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "journal/journal_stack.hpp"
#include "journal/pass_journal.hpp"
#include "platform/failure.hpp"
#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/rewrite_walk.hpp"
#include "testhook/record_hold.hpp"

namespace veltra {

namespace {

enum class RecordNow { kRestorable, kAsBefore, kChangedSince, kAnotherUser, kBeyondEnd };

// What a whole record an entry names holds now, from its bytes.
RecordNow Classify(std::string_view record, const journal::ByteChange& change) {
  if (!journal::NamesUser(change, DecodeUserRecord(record).user_name)) {
    return RecordNow::kAnotherUser;
  }
  auto byte = static_cast<std::uint8_t>(record[kProtocolCodeOffset]);
  if (byte == change.new_byte) return RecordNow::kRestorable;
  return byte == change.old_byte ? RecordNow::kAsBefore : RecordNow::kChangedSince;
}

// What the record an entry names holds now (read into record_buffer).
RecordNow Examine(Program& program, const journal::ByteChange& change) {
  ReadRecord(program, change.record_number);
  RecordAccess& access = program.access;
  if (access.transfer_count < static_cast<std::size_t>(access.record_length)) {
    return RecordNow::kBeyondEnd;
  }
  return Classify(access.record_buffer, change);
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
                  UndoCounts& counts) {
  switch (outcome) {
    case RewriteOutcome::kWritten:
      ++counts.restored;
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

// The undo's part of the rewrite walk: the journal's changes, newest first (so that a byte
// journaled twice ends with its first old value), each record reached where it lies. The old
// byte goes back only where the record still holds its user and the byte the run wrote; it is
// swapped against the run's byte, so a byte another node writes meanwhile stays.
class UndoDecision final : public RewriteUse {
 public:
  // The user file as its check found it, before the walk opens it again.
  UndoDecision(journal::JournalReader& journal, const std::string& journal_path,
               const platform::OpenFileFacts& checked)
      : journal_(journal), journal_path_(journal_path), checked_(checked) {}

  const UndoCounts& counts() const { return counts_; }

  void Start(Program& program) override;
  void Walk(RewriteWalk& walk) override;
  void Committed(Program& program) override { program.outcome.settled_status = 0; }
  std::string ReplacedMessage(std::int64_t writes) const override {
    return "ALLUSERS.DAT was moved or replaced: up to " + std::to_string(writes) +
           " restored in the old file";
  }

 private:
  void Restore(RewriteWalk& walk, const journal::ByteChange& change);

  journal::JournalReader& journal_;
  const std::string& journal_path_;
  const platform::OpenFileFacts checked_;
  UndoCounts counts_;
};

void UndoDecision::Start(Program& program) {
  // The file opened must be the one the journal was checked against before.
  const platform::OpenFileFacts& opened = program.outcome.user_file;
  if (opened.device != checked_.device || opened.inode != checked_.inode) {
    program.run.context_message = "ALLUSERS.DAT was replaced before the undo could start";
    ErrorTrap(program, FailureKind::kFileReplaced);
  }
  if (program.access.record_length != journal_.header().record_length) {
    program.run.context_message =
        "ALLUSERS.DAT records are " + std::to_string(program.access.record_length) +
        " bytes now, not " + std::to_string(journal_.header().record_length) + " as journaled";
    ErrorTrap(program, FailureKind::kJournal);
  }
  RefuseForeignJournal(program, journal_, journal_path_);
  StartJournal(program, UndoHeader(program, journal_, journal_path_),
               platform::FolderOf(platform::AbsoluteHostPath(journal_path_)));
  program.outcome.undo = true;
}

// A window copied when it opened may be older than another node's latest write, so there each
// record is read again whole just before its write.
void UndoDecision::Restore(RewriteWalk& walk, const journal::ByteChange& change) {
  UserRecordWindows& windows = walk.windows();
  const std::int64_t n = change.record_number;
  const RecordNow now =
      windows.ReachAsNow(n) ? Classify(windows.Record(n), change) : RecordNow::kBeyondEnd;
  if (CountedAsLeft(now, counts_)) return;
  const std::uint64_t user =
      UserCheckOf(walk.program(), DecodeUserRecord(windows.Record(n)).user_name);
  CountRewrite(walk.program(), walk.Rewrite(n, change.new_byte, change.old_byte, user), change,
               counts_);
}

void UndoDecision::Walk(RewriteWalk& walk) {
  Program& program = walk.program();
  std::string problem;
  const RecordHold hold = RecordHold::For(program, HoldPhase::kUndo);
  bool read = journal_.ForEach(
      true,
      [&](const journal::ByteChange& change) {
        const bool held = change.record_number == hold.record();
        // The edge of a window: the record is about to be reached in another.
        if (held || !walk.windows().Holds(change.record_number)) walk.AtWindowEdge(*this);
        hold.At(program, change.record_number);
        // Held, the test's node acts on the file as it is now, not as a window saw it; a stop
        // that came meanwhile is taken right after the record.
        if (held) walk.windows().Close();
        Restore(walk, change);
        if (held) walk.AtWindowEdge(*this);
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
  UndoDecision decision(journal, journal_path, program.outcome.user_file);
  RewriteWalk(program, UserRecordWindows::kWindowBytes).Run(decision);
  CloseBoardFile(program);
  return decision.counts();
}

}  // namespace veltra
