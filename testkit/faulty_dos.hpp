// Fault injection on the DOS services: a decorator over any platform::Dos that makes chosen
// requests fail, report device errors, move fewer bytes, or run a test's code first. Every
// request is counted, so a test can also prove which requests a routine made.
//
// Rules name the n-th call of an operation counted from when the rule is set: 1 is the next
// call. Several rules may hit the same call; they act in the order they were set, a failure
// ending the call. A rule on a byte of the file instead hits every read (or write) whose bytes
// take that byte in, as a bad spot of a disk would, however the reads are cut.
//
// A positioned transfer (ReadAt, WriteAt) is a move and a transfer in one request: it counts
// as a seek and a read (or write), and a rule on either makes it fail.
//
// The pass's view of the file goes through the same rules: opening a window counts as a read
// of the bytes it shows (a failure fails the open, a short transfer shows fewer bytes), a
// compare-and-swap of a byte as a one-byte write (a short transfer of it is a write that
// moved nothing), and the size check as kFileSize. A window opened through the decorator is
// never written in place: each swap is a call of SwapByte.
//
//   FaultyDos faulty(real);
//   faulty.FailNth(Operation::kWrite, 5, dos_error::kAccessDenied);
//   faulty.DeviceErrorNth(Operation::kRead, 1, device_error::kDriveNotReady);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "testkit/call_sweep.hpp"

namespace veltra::testkit {

enum class Operation {
  kVersion,
  kOpen,
  kClose,
  kRead,
  kWrite,
  kSeek,
  kCommit,
  kFindFirst,
  kFindNext,
  kCurrentDrive,
  kSelectDrive,
  kCurrentDirectory,
  kChangeDirectory,
  kMakeDirectory,
  kRemoveDirectory,
  kEnvironment,
  kIsDiskFile,
  kNamesOpenFile,
  kDescribeOpenFile,
  kFileSize,
};
inline constexpr std::size_t kOperationCount = 20;

// What DOS says after the critical-error handler has been told of a device error.
enum class AfterDeviceError {
  kRequestSucceeds,  // the request is carried out and reported as successful
  kRequestFails,     // the request is not carried out and fails with error 83, as on DOS
};

class FaultyDos : public platform::Dos {
 public:
  explicit FaultyDos(platform::Dos& inner) : inner_(inner) {}

  // The n-th call fails with `error` without reaching the real DOS. Version, CurrentDrive
  // and Environment cannot fail; a rule on them is ignored.
  FaultyDos& FailNth(Operation operation, int n, platform::DosError error);
  // Every call from the n-th on fails so.
  FaultyDos& FailFrom(Operation operation, int n, platform::DosError error);
  // During the n-th call the installed critical-error handler is told of a device error, as
  // the real layer does; without a handler the run ends with the platform's own failure.
  FaultyDos& DeviceErrorNth(Operation operation, int n, std::uint8_t device_error_code,
                            AfterDeviceError after = AfterDeviceError::kRequestSucceeds);
  // Every read (or write) that takes in the byte at `offset` of a file opened by this name
  // (its last part, in any case: "ALLUSERS.DAT") fails so, or reports the device error.
  FaultyDos& FailCovering(Operation operation, std::string_view file, std::int64_t offset,
                          platform::DosError error);
  FaultyDos& DeviceErrorCovering(Operation operation, std::string_view file, std::int64_t offset,
                                 std::uint8_t device_error_code,
                                 AfterDeviceError after = AfterDeviceError::kRequestSucceeds);
  // The n-th read or write moves at most `bytes` bytes.
  FaultyDos& ShortTransferNth(Operation operation, int n, std::size_t bytes);
  // `action` runs just before the n-th call reaches the real DOS (it may use that DOS too).
  FaultyDos& BeforeNth(Operation operation, int n, std::function<void()> action);
  // `action` runs just after the n-th call of a window operation (OpenWindow, SwapByte,
  // FileSize) came back from the real DOS: a file cut then lies under a window already open.
  FaultyDos& AfterNth(Operation operation, int n, std::function<void()> action);

  // Every call that can fail also counts in the sweep, and fails with `error` when it is the
  // sweep's call.
  FaultyDos& JoinSweep(CallSweep& sweep, platform::DosError error) {
    sweep_ = &sweep;
    sweep_error_ = error;
    return *this;
  }

  // Calls of an operation so far, the failed ones included.
  int Calls(Operation operation) const { return calls_[Index(operation)]; }
  // Windows the host was asked to read in whole (ReadAhead), which no rule fails.
  int ReadAheads() const { return read_aheads_; }

  void Version(std::uint8_t& major, std::uint8_t& minor) override;
  platform::DosError Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) override;
  platform::DosError Close(std::uint16_t handle) override;
  platform::DosError Read(std::uint16_t handle, std::span<char> buffer,
                          std::size_t& transferred) override;
  platform::DosError Write(std::uint16_t handle, std::span<const char> buffer,
                           std::size_t& transferred) override;
  platform::DosError Seek(std::uint16_t handle, std::int64_t offset, platform::SeekMethod method,
                          std::int64_t& position) override;
  platform::DosError Commit(std::uint16_t handle) override;
  platform::DosError ReadAt(std::uint16_t handle, std::int64_t offset, std::span<char> buffer,
                            std::size_t& transferred) override;
  platform::DosError WriteAt(std::uint16_t handle, std::int64_t offset,
                             std::span<const char> buffer, std::size_t& transferred) override;
  platform::DosError OpenWindow(std::uint16_t handle, std::int64_t offset, std::size_t size,
                                platform::FileWindow& window) override;
  void CloseWindow(platform::FileWindow& window) override { inner_.CloseWindow(window); }
  bool WindowFaulted(const platform::FileWindow& window) override {
    return inner_.WindowFaulted(window);
  }
  void ReadAhead(const platform::FileWindow& window) override {
    ++read_aheads_;
    inner_.ReadAhead(window);
  }
  platform::DosError SwapByte(platform::FileWindow& window, std::int64_t offset,
                              std::uint8_t expected, std::uint8_t desired,
                              platform::SwapOutcome& outcome) override;
  platform::DosError FileSize(std::uint16_t handle, std::int64_t& size) override;
  platform::DosError IsDiskFile(std::uint16_t handle, bool& disk_file) override;
  platform::DosError NamesOpenFile(std::string_view name, std::uint16_t handle,
                                   bool& same) override;
  platform::DosError FindFirst(std::string_view spec, std::uint8_t attributes,
                               platform::FindState& state) override;
  platform::DosError FindNext(platform::FindState& state) override;
  std::uint8_t CurrentDrive() override;
  platform::DosError SelectDrive(std::uint8_t drive) override;
  platform::DosError CurrentDirectory(std::uint8_t drive, std::string& path) override;
  platform::DosError ChangeDirectory(std::string_view path) override;
  platform::DosError MakeDirectory(std::string_view path) override;
  platform::DosError RemoveDirectory(std::string_view path) override;
  std::vector<std::string> Environment() override;
  platform::CriticalErrorHandler* CriticalHandler() override { return inner_.CriticalHandler(); }
  void SetCriticalHandler(platform::CriticalErrorHandler* handler) override {
    inner_.SetCriticalHandler(handler);
  }
  platform::HostName DescribeName(std::string_view name) override {
    return inner_.DescribeName(name);
  }
  platform::DosError DescribeOpenFile(std::uint16_t handle,
                                      platform::OpenFileFacts& facts) override;
  int LastHostError() const override { return inner_.LastHostError(); }

 private:
  enum class Kind { kFail, kDeviceError, kShortTransfer, kBefore, kAfter };
  struct Rule {
    Rule(Operation operation_in, Kind kind_in) : operation(operation_in), kind(kind_in) {}
    Operation operation;
    Kind kind;
    int first_call = 0;  // the call number it acts on
    bool every_later_call = false;
    std::int64_t covered_byte = -1;  // when not negative: acts on the calls that take it in
    std::string file;                // ... on handles opened by this name
    platform::DosError error = 0;
    std::uint8_t device_error_code = 0;
    AfterDeviceError after = AfterDeviceError::kRequestSucceeds;
    std::size_t bytes = 0;
    std::function<void()> action;
  };

  // What the rules make of one call.
  struct Verdict {
    bool failed = false;
    platform::DosError error = 0;
    std::size_t byte_limit = static_cast<std::size_t>(-1);
  };

  static std::size_t Index(Operation operation) { return static_cast<std::size_t>(operation); }
  FaultyDos& AddRule(Rule rule, int n);
  // The bytes of the file a transfer is about to move.
  struct Bytes {
    std::uint16_t handle = 0;
    std::int64_t offset = 0;
    std::size_t size = 0;
  };
  // Counts the call and applies the rules that hit it.
  Verdict Enter(Operation operation, std::optional<Bytes> bytes = std::nullopt);
  // The bytes a read or write at the handle's position would move, when a rule asks for them.
  std::optional<Bytes> BytesAtPosition(Operation operation, std::uint16_t handle, std::size_t size);
  bool HasCoveringRule(Operation operation) const;
  // Runs the rules that act after the call just made.
  void Leave(Operation operation);

  platform::Dos& inner_;
  std::map<std::uint16_t, std::string> names_;  // the last part of each open handle's name
  std::array<int, kOperationCount> calls_{};
  std::vector<Rule> rules_;
  int read_aheads_ = 0;
  CallSweep* sweep_ = nullptr;
  platform::DosError sweep_error_ = 0;
};

}  // namespace veltra::testkit
