/*
 * Writes a journal front to back: the header, entries in blocks that close with a seal, then an
 * end item. Note appends a change, folds its checksum into the running block hash and syncs when
 * the interval has passed. Complete must be the last write, since the reader takes nothing but
 * zeros after the end item; Finish alone writes no end item.
 */
#include "journal/journal_writer.hpp"

namespace veltra::journal {

// When the header cannot be written or synced, file_ is left null, so Note and Complete return
// EBADF.
JournalWriter::JournalWriter(std::unique_ptr<platform::AppendFile> file, std::string path,
                             const JournalHeader& header, std::string& problem, ClockReading clock)
    : file_(std::move(file)),
      path_(std::move(path)),
      clock_(std::move(clock)),
      last_sync_(clock_()) {
  EncodedHeader encoded = EncodeHeader(header);
  seed_ = encoded.seed;
  block_hash_ = seed_;
  int error = file_->Append(encoded.text);
  if (error == 0) error = file_->Sync();
  if (error != 0) {
    problem = "cannot write the journal " + path_ + ": " + platform::HostErrorText(error);
    file_->Finish();
    file_.reset();
  }
}

JournalWriter::~JournalWriter() {
  Finish();
}

int JournalWriter::Note(const ByteChange& change) {
  if (!file_) return EBADF;
  std::uint32_t sequence = static_cast<std::uint32_t>(entries_ + 1);
  EncodeEntry(item_, change, sequence, seed_);
  if (int error = file_->Append(item_)) return error;
  ++entries_;
  unsynced_ = true;
  block_hash_ = FoldIntoBlock(block_hash_, ItemChecksum(item_));
  // A full block is sealed at once: the reader takes no further entry before its seal.
  if (++in_block_ == kEntriesPerBlock) {
    if (int error = SealBlock()) return error;
  }
  return SyncIfDue();
}

int JournalWriter::SealBlock() {
  // Complete may follow a block just sealed, and the reader refuses a seal over no entries.
  if (in_block_ == 0) return 0;
  // The seal names its block's first entry: with 10 entries, 3 of them in this block, 10 - 3 + 1 =
  // 8.
  EncodedItem seal = EncodeSeal(block_, static_cast<std::uint32_t>(entries_) - in_block_ + 1,
                                in_block_, block_hash_);
  if (int error = file_->Append(seal)) return error;
  ++block_;
  in_block_ = 0;
  block_hash_ = seed_;
  return 0;
}

int JournalWriter::Complete() {
  if (!file_) return EBADF;
  if (int error = SealBlock()) return error;
  if (int error = file_->Append(EncodeEnd(static_cast<std::uint64_t>(entries_), seed_))) {
    return error;
  }
  // The last Note may already have synced, but the end item came after it.
  unsynced_ = true;
  return Sync();
}

int JournalWriter::SyncIfDue() {
  if (!unsynced_ || clock_() - last_sync_ < kSyncInterval) return 0;
  return Sync();
}

int JournalWriter::Sync() {
  if (!file_) return EBADF;
  last_sync_ = clock_();
  if (!unsynced_) return 0;
  unsynced_ = false;
  return file_->Sync();
}

int JournalWriter::Finish() {
  if (!file_) return 0;
  int error = file_->Finish();
  file_.reset();
  return error;
}

std::unique_ptr<JournalWriter> CreateJournal(platform::JournalHost& host, const std::string& path,
                                             const JournalHeader& header, std::string& problem,
                                             JournalWriter::ClockReading clock) {
  int error = 0;
  std::unique_ptr<platform::AppendFile> file = host.CreateAppendFile(path, error);
  if (!file) {
    problem = "cannot create the journal " + path + ": " + platform::HostErrorText(error);
    return nullptr;
  }
  auto writer =
      std::make_unique<JournalWriter>(std::move(file), path, header, problem, std::move(clock));
  // Text in problem is how the constructor reports failure, so callers must pass it in empty.
  if (!problem.empty()) {
    // A journal without its whole header would only mislead.
    host.RemoveFile(path);
    return nullptr;
  }
  return writer;
}

}  // namespace veltra::journal
