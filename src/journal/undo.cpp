/*
 * Puts back the bytes a journaled run changed in the user file. A journal is chosen by
 * NewestJournalFor or named by path; LoadJournalFor parses and checks it, and UndoChanges takes
 * the parsed result and writes. The first two compare against program.outcome.user_file, which
 * must be filled beforehand: an empty path there makes both refuse. UndoChanges repeats the
 * identity check on the file it opens, then walks the changes backwards under a journal of its
 * own.
 */
#include "journal/undo.hpp"

#include <algorithm>

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "dosfile/commit_file.hpp"
#include "dosfile/device_error_guard.hpp"
#include "dosfile/handle_io.hpp"
#include "errors/error_trap.hpp"
#include "frame/record_hold.hpp"
#include "journal/pass_journal.hpp"
#include "platform/journal_host.hpp"

namespace veltra {

namespace {

// Enough for any header: the user file's path and the lists are short.
constexpr std::size_t kHeaderReadLimit = 64 * 1024;

// Device and inode decide, not the path: a user file renamed in place still matches, and another
// file put under the old name does not.
bool BelongsTo(const journal::JournalHeader& header, const platform::OpenFileFacts& file) {
  return header.device == file.device && header.inode == file.inode;
}

// One byte of the open user file at `offset`; false when the file holds no byte there.
bool ReadByteAt(Program& program, std::int64_t offset, char& byte) {
  RecordAccess& access = program.access;
  // TransferBlock updates the count: it goes in as the one byte wanted and comes back as the bytes
  // read, so a read past the end shows as 0 rather than as a positive result code.
  std::size_t count = 1;
  TransferBlock(program.dos, access.file_handle, kTransferRead, offset, std::span<char>(&byte, 1),
                count, access.result_code);
  if (access.result_code > 0) ReportFileError(program);
  return count == 1;
}

}  // namespace

std::string NewestJournalFor(Program& program, std::string& problem) {
  const platform::OpenFileFacts& file = program.outcome.user_file;
  if (file.path.empty()) {
    problem = "cannot tell which host file " + program.run.user_file_path + " is";
    return {};
  }
  platform::JournalHost& host = program.journal_host;
  platform::JournalFolder folder = host.FindJournalFolder(program.dos.Environment());
  if (folder.path.empty()) {
    problem = folder.problem;
    return {};
  }
  std::string newest;
  std::int64_t newest_time = 0;
  for (const std::string& path : host.FilesEndingIn(folder.path, kJournalSuffix)) {
    int error = 0;
    // Only the header is used from this parse, so changes beyond the limit have no say in the
    // choice.
    std::optional<std::string> start = host.ReadFileStart(path, kHeaderReadLimit, error);
    std::string unreadable;
    std::optional<journal::ReadJournal> journal =
        start ? journal::ParseJournal(*start, unreadable) : std::nullopt;
    // Files that do not parse and journals of other user files are passed over without setting
    // `problem`.
    if (!journal || !BelongsTo(journal->header, file)) continue;
    std::optional<platform::FileIdentity> written = host.IdentityOf(path);
    std::int64_t time = written ? written->modified_ns : 0;
    // The first match is taken whatever its time, even the 0 given when its identity cannot be
    // read. Equal times go to the greater path, so of two names starting 20261223-170509 and
    // 20261223-170510 the second wins.
    if (newest.empty() || time > newest_time || (time == newest_time && path > newest)) {
      newest = path;
      newest_time = time;
    }
  }
  if (newest.empty()) problem = "no journal in " + folder.path + " belongs to " + file.path;
  return newest;
}

std::optional<journal::ReadJournal> LoadJournalFor(Program& program, const std::string& path,
                                                   std::string& problem) {
  int error = 0;
  std::optional<std::string> bytes = program.journal_host.ReadFileStart(path, SIZE_MAX, error);
  if (!bytes) {
    problem = "cannot read the journal " + path + ": " + platform::HostErrorText(error);
    return std::nullopt;
  }
  std::string unreadable;
  std::optional<journal::ReadJournal> journal = journal::ParseJournal(*bytes, unreadable);
  if (!journal) {
    problem = path + " is " + unreadable;
    return std::nullopt;
  }
  // What the user file is comes from its open handle, as the run that wrote the journal saw
  // its own.
  const platform::OpenFileFacts& file = program.outcome.user_file;
  if (file.path.empty()) {
    problem = "cannot tell which host file " + program.run.user_file_path + " is";
    return std::nullopt;
  }
  if (!BelongsTo(journal->header, file)) {
    problem = "the journal " + path + " belongs to " + journal->header.user_file + " (device " +
              std::to_string(journal->header.device) + ", inode " +
              std::to_string(journal->header.inode) + "), not to " + file.path + " (device " +
              std::to_string(file.device) + ", inode " + std::to_string(file.inode) + ")";
    return std::nullopt;
  }
  // Records dropped from the file since (a pack) move every later one: the journal's
  // offsets would land in other users' records.
  if (file.size < journal->header.size) {
    problem = "the user file " + file.path + " holds " + std::to_string(file.size) +
              " bytes, fewer than the " + std::to_string(journal->header.size) +
              " it held when the journal " + path + " was written: records were removed since";
    return std::nullopt;
  }
  // Each offset is worked out again from its record number and the header's record length. One
  // mismatch refuses the whole journal, so UndoChanges gets no offset outside a protocol byte.
  for (const journal::ByteChange& change : journal->changes) {
    if (change.offset != ProtocolByteOffset(change.record_number, journal->header.record_length)) {
      problem = "the journal " + path + " holds a change outside the protocol byte of record " +
                std::to_string(change.record_number);
      return std::nullopt;
    }
  }
  return journal;
}

UndoCounts UndoChanges(Program& program, const journal::ReadJournal& journal,
                       const std::string& journal_path) {
  // LoadJournalFor did its checks before this open, so identity and record length are compared
  // again before anything is written.
  OpenUserFile(program);
  // The file opened must be the one the journal was checked against before.
  if (!BelongsTo(journal.header, program.outcome.user_file)) {
    program.run.context_message = "ALLUSERS.DAT was replaced before the undo could start";
    ErrorTrap(program);
  }
  if (program.access.record_length != journal.header.record_length) {
    program.run.context_message =
        "ALLUSERS.DAT records are " + std::to_string(program.access.record_length) +
        " bytes now, not " + std::to_string(journal.header.record_length) + " as journaled";
    ErrorTrap(program);
  }
  // The copy keeps the user file's details from the old journal; only the kind and the journal
  // being undone differ.
  journal::JournalHeader header = journal.header;
  header.kind = "undo";
  header.undoes = platform::AbsoluteHostPath(journal_path);
  // Must come before the first WriteProtocolByte, since the journal file is made just before the
  // first change.
  StartJournal(program, header);
  program.outcome.pass_started = true;

  UndoCounts counts;
  const RecordHold hold = RecordHold::For(program, HoldPhase::kUndo);
  // Latest first, so that a byte journaled twice ends with its first old value.
  for (auto change = journal.changes.rbegin(); change != journal.changes.rend(); ++change) {
    // Say a byte was journaled 1 to 2, then 2 to 3, and holds 3. Backwards, 3 becomes 2 and then 2
    // becomes 1; forwards, the first entry would match neither value and the byte would end at 2.
    hold.At(program, change->record_number);
    char byte = 0;
    if (!ReadByteAt(program, change->offset, byte)) {
      ++counts.beyond_end;
    } else if (static_cast<std::uint8_t>(byte) == change->new_byte) {
      // The two values trade places: what the run wrote is now the old byte. With old 5 and new 7,
      // a 7 is rewritten to 5, a 5 counts as never written, and a 9 is left alone.
      WriteProtocolByte(
          program, {change->record_number, change->offset, change->new_byte, change->old_byte});
      ++counts.restored;
      // Kept up to date after each write, so the outcome is right even if the loop is cut short.
      program.outcome.records_changed = counts.restored;
      program.outcome.last_record_written = change->record_number;
    } else if (static_cast<std::uint8_t>(byte) == change->old_byte) {
      ++counts.never_written;
    } else {
      ++counts.changed_since;
    }
    program.machine.Yield();
  }
  // The journal reaches the disk before the user file, so a crash between the two leaves no
  // committed change unjournaled.
  SyncPassJournal(program);
  CommitFile(program.dos, program.access.file_handle, program.access.result_code);
  if (program.access.result_code != 0) ReportFileError(program);
  program.outcome.pass_completed = true;
  program.outcome.settled_status = 0;
  CloseBoardFile(program);
  return counts;
}

}  // namespace veltra
