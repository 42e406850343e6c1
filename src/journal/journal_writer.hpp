// Writes a journal: the header when it is created, then an entry for each change, each
// handed to the system before the caller changes the byte, and put on the disk at least once
// a second and whenever the caller asks (before the user file's commit). Entries go in blocks,
// each sealed with its checksum once full; a run that ran to its end seals the last one and
// ends the journal with its end item. Noting a change allocates nothing and checksums only
// the entry: the pass notes one for every record it changes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "journal/journal_format.hpp"
#include "platform/journal_host.hpp"

namespace veltra::journal {

class JournalWriter {
 public:
  using Clock = std::chrono::steady_clock;
  using ClockReading = std::function<Clock::time_point()>;

  // Writes the header into `file` and puts it on the disk; `problem` tells why when that
  // fails (the writer is then of no use). `clock` tells the time for the once-a-second sync.
  JournalWriter(std::unique_ptr<platform::AppendFile> file, std::string path,
                const JournalHeader& header, std::string& problem, ClockReading clock = Clock::now);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // 0, or the host error number: the change is then not in the journal and must not be made.
  int Note(const ByteChange& change);
  int Sync();
  // The run or undo ran to its end: seals the last block, writes the end item and syncs.
  int Complete();
  // Syncs when changes noted a second ago or more are not on the disk yet, so that a stretch
  // without changes does not keep the last ones from it; 0 or the host error number.
  int SyncIfDue();
  // Syncs and closes; later calls do nothing.
  int Finish();

  const std::string& path() const { return path_; }
  std::int64_t entries() const { return entries_; }

 private:
  static constexpr Clock::duration kSyncInterval = std::chrono::seconds(1);
  int SealBlock();

  std::unique_ptr<platform::AppendFile> file_;
  std::string path_;
  ClockReading clock_;
  std::uint32_t seed_ = 0;
  std::int64_t entries_ = 0;
  journal::EncodedItem item_{};  // the entry being encoded
  std::uint32_t block_ = 0;
  std::uint32_t in_block_ = 0;
  std::uint32_t block_hash_ = 0;
  Clock::time_point last_sync_;
  bool unsynced_ = false;
};

// Creates a new journal file at `path` with the host's files; nullptr with `problem` set when
// it cannot be made or its header written. `clock` as for the writer.
std::unique_ptr<JournalWriter> CreateJournal(
    platform::JournalHost& host, const std::string& path, const JournalHeader& header,
    std::string& problem, JournalWriter::ClockReading clock = JournalWriter::Clock::now);

}  // namespace veltra::journal
