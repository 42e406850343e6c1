#include "journal/journal_writer.hpp"

namespace veltra::journal {

JournalWriter::JournalWriter(std::unique_ptr<platform::AppendFile> file, std::string path,
                             const JournalHeader& header, std::string& problem, ClockReading clock)
    : file_(std::move(file)),
      path_(std::move(path)),
      clock_(std::move(clock)),
      last_sync_(clock_()) {
  EncodedHeader encoded = EncodeHeader(header);
  seed_ = encoded.seed;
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
  if (int error = file_->Append(EncodeEntry(change, sequence, seed_))) return error;
  ++entries_;
  unsynced_ = true;
  return SyncIfDue();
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
  if (!problem.empty()) {
    // A journal without its whole header would only mislead.
    host.RemoveFile(path);
    return nullptr;
  }
  return writer;
}

}  // namespace veltra::journal
