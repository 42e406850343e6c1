// Fault injection on the journal's host files, as FaultyDos does it on the DOS services: a
// decorator over any platform::JournalHost that makes chosen calls fail with a host error
// number, and over every journal file it creates, whose appends, syncs and closes it counts
// too. Its clock stands still unless the test moves it, so that the journal's once-a-second
// sync comes at the same call in every run.
//
//   FaultyJournalHost journal(platform::SystemJournalHost());
//   journal.FailNth(JournalCall::kAppend, 3, ENOSPC);   // the third append finds the disk full
//   Program program(machine, dos, journal);
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal_host.hpp"
#include "testkit/call_sweep.hpp"

namespace veltra::testkit {

enum class JournalCall {
  kFindFolder,  // the folder found and made, or only found
  kIdentity,
  kList,
  kCreate,
  kRead,  // the open of a journal to read it, and each of its reads
  kRemove,
  kAppend,  // on a journal file: an append, a room asked for, a positioned write
  kSync,
  kFinish,
  kLock,    // the open of a lock file, and each call on it
  kRandom,  // the draw of a new journal's key
};
inline constexpr std::size_t kJournalCallCount = 11;

class FaultyJournalHost : public platform::JournalHost {
 public:
  explicit FaultyJournalHost(platform::JournalHost& inner) : inner_(inner) {}

  // The n-th call (1: the next) fails with the host error number without reaching the host.
  FaultyJournalHost& FailNth(JournalCall call, int n, int error);
  // Every call from the n-th on fails so.
  FaultyJournalHost& FailFrom(JournalCall call, int n, int error);
  // Every call also counts in the sweep, and fails with `error` when it is the sweep's call.
  FaultyJournalHost& JoinSweep(CallSweep& sweep, int error) {
    sweep_ = &sweep;
    sweep_error_ = error;
    return *this;
  }
  // Every later draw from the random source gives these bytes over and over, so that a
  // journal's key is known to the test.
  void FixRandom(std::vector<std::uint8_t> bytes) { fixed_random_ = std::move(bytes); }
  // Every room a journal file gives from now on holds just what was asked for, so that a
  // journal asks for more at nearly every change, and a disk made full shows at a change.
  void GiveOnlyRoomAsked() { only_room_asked_ = true; }
  bool only_room_asked() const { return only_room_asked_; }
  // Moves the clock the journal's syncs go by.
  void AdvanceClock(std::chrono::steady_clock::duration by) { now_ += by; }

  int Calls(JournalCall call) const { return calls_[static_cast<std::size_t>(call)]; }

  platform::JournalFolder FindJournalFolder(const std::vector<std::string>& environment) override;
  platform::JournalFolder LocateJournalFolder(const std::vector<std::string>& environment) override;
  std::optional<platform::FileIdentity> IdentityOf(const std::string& host_path) override;
  std::vector<std::string> FilesEndingIn(const std::string& folder,
                                         const std::string& suffix) override;
  std::unique_ptr<platform::AppendFile> CreateAppendFile(const std::string& path,
                                                         int& error) override;
  platform::OpenedJournal OpenJournalFile(const std::string& path) override;
  platform::OpenedLockFile OpenLockFile(const std::string& path,
                                        const std::string& user_file) override;
  int RemoveFile(const std::string& path) override;
  int FillRandom(std::span<std::uint8_t> into) override;
  std::chrono::steady_clock::time_point SteadyNow() override { return now_; }
  // The wall clock: the host's, unless the test sets it.
  void SetSystemNow(std::chrono::system_clock::time_point now) { system_now_ = now; }
  std::chrono::system_clock::time_point SystemNow() override {
    return system_now_ ? *system_now_ : inner_.SystemNow();
  }

  // The error the call fails with, 0 when it goes on to the host; counts it.
  int Enter(JournalCall call);

 private:
  struct Rule {
    JournalCall call;
    int first_call;
    bool every_later_call;
    int error;
  };

  platform::JournalHost& inner_;
  std::array<int, kJournalCallCount> calls_{};
  std::vector<Rule> rules_;
  CallSweep* sweep_ = nullptr;
  int sweep_error_ = 0;
  std::vector<std::uint8_t> fixed_random_;
  bool only_room_asked_ = false;
  std::chrono::steady_clock::time_point now_{};
  std::optional<std::chrono::system_clock::time_point> system_now_;
};

}  // namespace veltra::testkit
