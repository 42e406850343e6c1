/*
 * Each call named by a JournalCall first goes through Enter, which counts it and answers with an
 * error to inject, or with 0 to let it go on to the wrapped host. Files, sources and locks the
 * inner host hands out come back wrapped, so their later calls use the same counters and rules.
 * The wrappers own the inner object but only refer to the FaultyJournalHost, which must therefore
 * outlive them. Rules number calls from those already made, so when a rule is added matters.
 */
#include "testkit/faulty_journal_host.hpp"

#include <stdexcept>

namespace veltra::testkit {

namespace {

// A journal file whose calls go through the decorator that made it.
class FaultyAppendFile : public platform::AppendFile {
 public:
  FaultyAppendFile(FaultyJournalHost& host, std::unique_ptr<platform::AppendFile> inner)
      : host_(host), inner_(std::move(inner)) {}

  int Append(std::span<const char> bytes) override {
    int error = host_.Enter(JournalCall::kAppend);
    return error != 0 ? error : inner_->Append(bytes);
  }
  // Room is asked once per stretch the file grows by: a full disk shows there.
  int Room(std::size_t at_least, std::span<char>& room) override {
    if (int error = host_.Enter(JournalCall::kAppend)) return error;
    int error = inner_->Room(at_least, room);
    // The cut comes only after success, since a failed call need not have set the room. Asked for
    // 100 bytes, an inner file that offers 1100 has its room cut to 100.
    if (error == 0 && host_.only_room_asked()) room = room.first(at_least);
    return error;
  }
  // Keep returns no error, so there is nothing to inject and it stays out of the counts.
  void Keep(std::size_t bytes) override { inner_->Keep(bytes); }
  int WriteAt(std::int64_t offset, std::span<const char> bytes) override {
    int error = host_.Enter(JournalCall::kAppend);
    return error != 0 ? error : inner_->WriteAt(offset, bytes);
  }
  int Sync() override {
    int error = host_.Enter(JournalCall::kSync);
    return error != 0 ? error : inner_->Sync();
  }
  // A failed close still lets the file go, as a host's close does.
  int Finish() override {
    int error = host_.Enter(JournalCall::kFinish);
    int finished = inner_->Finish();
    // An injected error hides the inner file's own result.
    return error != 0 ? error : finished;
  }

 private:
  FaultyJournalHost& host_;
  std::unique_ptr<platform::AppendFile> inner_;
};

// A journal being read whose reads go through the decorator that opened it.
class FaultySource : public platform::JournalSource {
 public:
  FaultySource(FaultyJournalHost& host, std::unique_ptr<platform::JournalSource> inner)
      : host_(host), inner_(std::move(inner)) {}

  int ReadAt(std::int64_t offset, std::span<char> into, std::size_t& got) override {
    // Cleared before Enter, so an injected failure reports no bytes rather than the caller's old
    // count.
    got = 0;
    int error = host_.Enter(JournalCall::kRead);
    return error != 0 ? error : inner_->ReadAt(offset, into, got);
  }
  std::int64_t Size() const override { return inner_->Size(); }

 private:
  FaultyJournalHost& host_;
  std::unique_ptr<platform::JournalSource> inner_;
};

// A lock file whose calls go through the decorator that opened it.
class FaultyLockFile : public platform::LockFile {
 public:
  FaultyLockFile(FaultyJournalHost& host, std::unique_ptr<platform::LockFile> inner)
      : host_(host), inner_(std::move(inner)) {}

  Try TryLock() override {
    Try tried;
    // On an injected error the inner lock is never tried, so it is not taken.
    if ((tried.error = host_.Enter(JournalCall::kLock)) != 0) return tried;
    return inner_->TryLock();
  }
  int StillNamed(bool& named) override {
    named = false;
    int error = host_.Enter(JournalCall::kLock);
    return error != 0 ? error : inner_->StillNamed(named);
  }
  int RemoveName() override {
    int error = host_.Enter(JournalCall::kLock);
    return error != 0 ? error : inner_->RemoveName();
  }

 private:
  FaultyJournalHost& host_;
  std::unique_ptr<platform::LockFile> inner_;
};

}  // namespace

// The rule keeps an absolute call number: with 4 appends already made, n = 3 stores 7.
FaultyJournalHost& FaultyJournalHost::FailNth(JournalCall call, int n, int error) {
  // With n = 0 the rule would name a call already counted, which never comes again.
  if (n < 1) throw std::invalid_argument("calls are counted from 1");
  rules_.push_back({call, Calls(call) + n, false, error});
  return *this;
}

FaultyJournalHost& FaultyJournalHost::FailFrom(JournalCall call, int n, int error) {
  if (n < 1) throw std::invalid_argument("calls are counted from 1");
  rules_.push_back({call, Calls(call) + n, true, error});
  return *this;
}

int FaultyJournalHost::Enter(JournalCall call) {
  // Counted before any decision, so failed calls use up a number too.
  int number = ++calls_[static_cast<std::size_t>(call)];
  // The sweep is asked before the rules, so it also counts calls that a rule fails, and its error
  // wins.
  if (sweep_ != nullptr && sweep_->Hit()) return sweep_error_;
  // The first matching rule decides, in the order they were added; an earlier FailFrom hides a
  // later FailNth within its range.
  for (const Rule& rule : rules_) {
    if (rule.call != call) continue;
    if (number == rule.first_call || (rule.every_later_call && number > rule.first_call)) {
      return rule.error;
    }
  }
  return 0;
}

platform::JournalFolder FaultyJournalHost::FindJournalFolder(
    const std::vector<std::string>& environment) {
  if (int error = Enter(JournalCall::kFindFolder)) {
    return {{}, "cannot make the journal folder: " + platform::HostErrorText(error)};
  }
  return inner_.FindJournalFolder(environment);
}

platform::JournalFolder FaultyJournalHost::LocateJournalFolder(
    const std::vector<std::string>& environment) {
  if (int error = Enter(JournalCall::kFindFolder)) {
    return {{}, "cannot find the journal folder: " + platform::HostErrorText(error)};
  }
  return inner_.LocateJournalFolder(environment);
}

std::optional<platform::FileIdentity> FaultyJournalHost::IdentityOf(const std::string& host_path) {
  // The result has no place for an error number, so any injected error looks the same to the
  // caller.
  if (Enter(JournalCall::kIdentity) != 0) return std::nullopt;
  return inner_.IdentityOf(host_path);
}

std::vector<std::string> FaultyJournalHost::FilesEndingIn(const std::string& folder,
                                                          const std::string& suffix) {
  if (Enter(JournalCall::kList) != 0) return {};
  return inner_.FilesEndingIn(folder, suffix);
}

std::unique_ptr<platform::AppendFile> FaultyJournalHost::CreateAppendFile(const std::string& path,
                                                                          int& error) {
  if ((error = Enter(JournalCall::kCreate)) != 0) return nullptr;
  std::unique_ptr<platform::AppendFile> file = inner_.CreateAppendFile(path, error);
  if (!file) return nullptr;
  return std::make_unique<FaultyAppendFile>(*this, std::move(file));
}

platform::OpenedJournal FaultyJournalHost::OpenJournalFile(const std::string& path) {
  platform::OpenedJournal opened;
  if ((opened.error = Enter(JournalCall::kRead)) != 0) return opened;
  opened = inner_.OpenJournalFile(path);
  // Only an opened file is wrapped, so the host's own failure passes through unchanged. The open
  // took a kRead number: on a fresh host the first ReadAt is call 2.
  if (opened.file) opened.file = std::make_unique<FaultySource>(*this, std::move(opened.file));
  return opened;
}

platform::OpenedLockFile FaultyJournalHost::OpenLockFile(const std::string& path,
                                                         const std::string& user_file) {
  platform::OpenedLockFile opened;
  if ((opened.error = Enter(JournalCall::kLock)) != 0) return opened;
  opened = inner_.OpenLockFile(path, user_file);
  if (opened.file) opened.file = std::make_unique<FaultyLockFile>(*this, std::move(opened.file));
  return opened;
}

int FaultyJournalHost::RemoveFile(const std::string& path) {
  if (int error = Enter(JournalCall::kRemove)) return error;
  return inner_.RemoveFile(path);
}

int FaultyJournalHost::FillRandom(std::span<std::uint8_t> into) {
  if (int error = Enter(JournalCall::kRandom)) return error;
  // This test also keeps the modulo below from dividing by zero.
  if (fixed_random_.empty()) return inner_.FillRandom(into);
  // Each draw starts again at the first byte: with 1, 2, 3 fixed, a draw of five gives 1, 2, 3, 1,
  // 2, and so does the next.
  for (std::size_t i = 0; i < into.size(); ++i) into[i] = fixed_random_[i % fixed_random_.size()];
  return 0;
}

}  // namespace veltra::testkit
