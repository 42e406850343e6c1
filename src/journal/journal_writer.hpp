// Writes a journal: the header when it is created, then an entry for each change, stored
// straight into the journal file's mapping before the caller changes the byte (in the system's
// cache at once, so a killed run leaves it), and put on the disk at least once a second and
// whenever the caller asks (before the user file's commit). Noting a change makes no call to
// the host but when the room runs out (once per window of the file): a few stores and one
// CRC of 12 bytes. A run that ran to its end seals the last block and writes its count.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "journal/journal_format.hpp"
#include "journal/packed_entries.hpp"
#include "platform/journal_host.hpp"

namespace veltra::journal {

class JournalWriter {
 public:
  using Clock = std::chrono::steady_clock;
  using ClockReading = std::function<Clock::time_point()>;

  // Writes the header (of the current version, with the header's user key) into `file` and
  // puts it on the disk; `problem` tells why when that fails (the writer is then of no use).
  // `clock` tells the time for the once-a-second sync.
  JournalWriter(std::unique_ptr<platform::AppendFile> file, std::string path,
                const JournalHeader& header, std::string& problem, ClockReading clock = Clock::now);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // 0, or the host error number: the change is then not in the journal and must not be made.
  // The entry's byte is the protocol byte of its record; `change.user` is its user check.
  int Note(const ByteChange& change) {
    if (room_end_ - cursor_ < static_cast<std::ptrdiff_t>(kLongestChange)) {
      if (int error = MoreRoom()) return error;
    }
    cursor_ = encoder_.Store(cursor_, change.record_number, change.old_byte, change.new_byte,
                             change.user.value_or(0));
    // The clock is looked at for the first change after a sync and then every so many: the
    // caller also asks at intervals of its own (SyncIfDue).
    if (!unsynced_ || --until_clock_ == 0) return NoteDue();
    return 0;
  }
  int Sync();
  // The run or undo ran to its end: seals the last block, puts every entry on the disk, then
  // writes the count in its line and syncs again.
  int Complete();
  // Syncs when changes noted a second ago or more are not on the disk yet, so that a stretch
  // without changes does not keep the last ones from it; 0 or the host error number.
  int SyncIfDue();
  // Syncs and closes; later calls do nothing.
  int Finish();

  const std::string& path() const { return path_; }
  std::int64_t entries() const { return encoder_.entries(); }

 private:
  static constexpr Clock::duration kSyncInterval = std::chrono::seconds(1);
  static constexpr int kChangesBetweenClocks = 256;
  int MoreRoom();
  int NoteDue();
  void KeepStored();

  std::unique_ptr<platform::AppendFile> file_;
  std::string path_;
  ClockReading clock_;
  std::uint32_t seed_ = 0;
  std::size_t count_at_ = 0;
  PackedEncoder encoder_{0};
  char* room_begin_ = nullptr;
  char* cursor_ = nullptr;
  char* room_end_ = nullptr;
  Clock::time_point last_sync_;
  bool unsynced_ = false;
  int until_clock_ = kChangesBetweenClocks;
};

// Creates a new journal file at `path` with the host's files; nullptr with `problem` set when
// it cannot be made or its header written. `clock` as for the writer.
std::unique_ptr<JournalWriter> CreateJournal(
    platform::JournalHost& host, const std::string& path, const JournalHeader& header,
    std::string& problem, JournalWriter::ClockReading clock = JournalWriter::Clock::now);

}  // namespace veltra::journal
