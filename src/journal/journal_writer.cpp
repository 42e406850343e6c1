/*
 * Fills the journal file window by window and decides when what was stored goes to the disk. Note
 * stores at cursor_, between room_begin_ and room_end_; KeepStored tells the file how much of the
 * window is used, before a sync, a new window or the close. Once file_ is gone the window pointers
 * are null, so Note turns to MoreRoom and gets EBADF.
 */
#include "journal/journal_writer.hpp"

#include <cerrno>

namespace veltra::journal {

JournalWriter::JournalWriter(std::unique_ptr<platform::AppendFile> file, std::string path,
                             const JournalHeader& header, std::string& problem, ClockReading clock)
    : file_(std::move(file)),
      path_(std::move(path)),
      clock_(std::move(clock)),
      last_sync_(clock_()) {
  JournalHeader current = header;
  current.version = kCurrentVersion;
  EncodedHeader encoded = EncodeHeader(current);
  seed_ = encoded.seed;
  count_at_ = encoded.count_at;
  // The seed is known only once the header is encoded, so the encoder made with seed 0 is replaced
  // before any entry is stored.
  encoder_ = PackedEncoder(seed_);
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

// The count runs from the window's start, not from the last call, as several syncs may fall in one
// window.
void JournalWriter::KeepStored() {
  if (room_begin_ != nullptr) file_->Keep(static_cast<std::size_t>(cursor_ - room_begin_));
}

int JournalWriter::MoreRoom() {
  if (!file_) return EBADF;
  KeepStored();
  std::span<char> room;
  if (int error = file_->Room(kLongestChange, room)) {
    room_begin_ = cursor_ = room_end_ = nullptr;
    return error;
  }
  room_begin_ = cursor_ = room.data();
  room_end_ = room.data() + room.size();
  return 0;
}

// Sets unsynced_ first, since SyncIfDue returns at once without it. In a stretch with no sync the
// clock is read at changes 1, 257, 513 and so on.
int JournalWriter::NoteDue() {
  until_clock_ = kChangesBetweenClocks;
  unsynced_ = true;
  return SyncIfDue();
}

int JournalWriter::Complete() {
  if (!file_) return EBADF;
  if (room_end_ - cursor_ < static_cast<std::ptrdiff_t>(kSealBytes)) {
    if (int error = MoreRoom()) return error;
  }
  cursor_ = encoder_.SealLast(cursor_);
  // Every entry is on the disk before the count that vouches for them.
  unsynced_ = true;
  if (int error = Sync()) return error;
  if (int error = file_->WriteAt(static_cast<std::int64_t>(count_at_),
                                 CountLine(encoder_.entries(), seed_))) {
    return error;
  }
  // The sync above cleared the flag; left so, the next one would return before the count line is
  // put on the disk.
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
  KeepStored();
  return file_->Sync();
}

// Seals nothing: without Complete before it, a partly filled last block stays open.
int JournalWriter::Finish() {
  if (!file_) return 0;
  KeepStored();
  int error = file_->Finish();
  file_.reset();
  // The room went with the file: a later Note asks for room, and is refused.
  room_begin_ = cursor_ = room_end_ = nullptr;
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
  // The constructor tells of a failure only through this text, so the caller must pass it in
  // empty.
  if (!problem.empty()) {
    // A journal without its whole header would only mislead.
    host.RemoveFile(path);
    return nullptr;
  }
  return writer;
}

}  // namespace veltra::journal
