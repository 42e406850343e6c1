/*
 * Puts a layer of counting and rules in front of another DOS implementation. The setters store
 * rules; each request overridden here then passes through Enter, which counts it, applies the
 * matching rules in order and returns a Verdict, and the override either returns the verdict's
 * error or forwards the request, with its size cut to the verdict's limit where it moves bytes.
 * Open and Close keep the handle-to-name table that lets a rule on a file's byte recognise its
 * file. Window opens, byte swaps and size checks also call Leave afterwards, which runs the
 * actions set for after the call.
 */
#include "testkit/faulty_dos.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/dos_errors.hpp"

namespace veltra::testkit {

using platform::DosError;

// Turns the caller's relative number into an absolute one: after 3 reads, a rule for n = 1 gets
// first_call 4. The count keeps running, so rules set at different times can be compared with the
// same counter.
FaultyDos& FaultyDos::AddRule(Rule rule, int n) {
  if (n < 1) throw std::invalid_argument("calls are counted from 1");
  rule.first_call = Calls(rule.operation) + n;
  rules_.push_back(std::move(rule));
  return *this;
}

FaultyDos& FaultyDos::FailNth(Operation operation, int n, DosError error) {
  Rule rule{operation, Kind::kFail};
  rule.error = error;
  return AddRule(std::move(rule), n);
}

FaultyDos& FaultyDos::FailFrom(Operation operation, int n, DosError error) {
  Rule rule{operation, Kind::kFail};
  rule.error = error;
  // With 3 reads already made, FailFrom(kRead, 2) fails read 5 and those after it.
  rule.every_later_call = true;
  return AddRule(std::move(rule), n);
}

FaultyDos& FaultyDos::DeviceErrorNth(Operation operation, int n, std::uint8_t device_error_code,
                                     AfterDeviceError after) {
  Rule rule{operation, Kind::kDeviceError};
  rule.device_error_code = device_error_code;
  rule.after = after;
  return AddRule(std::move(rule), n);
}

namespace {

// The last part of a DOS name, in capitals: what a rule on a file goes by.
std::string FilePart(std::string_view name) {
  std::size_t slash = name.find_last_of("\\/:");
  std::string part(slash == std::string_view::npos ? name : name.substr(slash + 1));
  // Taking the character as unsigned matters: std::toupper is undefined for negative values other
  // than EOF.
  std::transform(part.begin(), part.end(), part.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return part;
}

}  // namespace

FaultyDos& FaultyDos::FailCovering(Operation operation, std::string_view file, std::int64_t offset,
                                   DosError error) {
  // Enter is given a byte range only for reads and writes, so a covering rule on another operation
  // could never hit.
  if (operation != Operation::kRead && operation != Operation::kWrite) {
    throw std::invalid_argument("only reads and writes take in bytes of a file");
  }
  Rule rule{operation, Kind::kFail};
  rule.error = error;
  // The offset must not be negative, because Enter takes a negative covered_byte to mean a rule
  // that goes by call number. The rule skips AddRule since it has no call number, and it stays in
  // force for every matching transfer.
  rule.covered_byte = offset;
  rule.file = FilePart(file);
  rules_.push_back(std::move(rule));
  return *this;
}

FaultyDos& FaultyDos::DeviceErrorCovering(Operation operation, std::string_view file,
                                          std::int64_t offset, std::uint8_t device_error_code,
                                          AfterDeviceError after) {
  if (operation != Operation::kRead && operation != Operation::kWrite) {
    throw std::invalid_argument("only reads and writes take in bytes of a file");
  }
  Rule rule{operation, Kind::kDeviceError};
  rule.device_error_code = device_error_code;
  rule.after = after;
  rule.covered_byte = offset;
  rule.file = FilePart(file);
  rules_.push_back(std::move(rule));
  return *this;
}

FaultyDos& FaultyDos::ShortTransferNth(Operation operation, int n, std::size_t bytes) {
  if (operation != Operation::kRead && operation != Operation::kWrite) {
    throw std::invalid_argument("only reads and writes transfer bytes");
  }
  Rule rule{operation, Kind::kShortTransfer};
  // When several short-transfer rules hit one call, the smallest limit wins.
  rule.bytes = bytes;
  return AddRule(std::move(rule), n);
}

FaultyDos& FaultyDos::BeforeNth(Operation operation, int n, std::function<void()> action) {
  Rule rule{operation, Kind::kBefore};
  // The action runs inside Enter at this rule's place in the order, so a failure rule set earlier
  // that hits the same call keeps it from running.
  rule.action = std::move(action);
  return AddRule(std::move(rule), n);
}

FaultyDos& FaultyDos::AfterNth(Operation operation, int n, std::function<void()> action) {
  Rule rule{operation, Kind::kAfter};
  rule.action = std::move(action);
  return AddRule(std::move(rule), n);
}

// Works from the current count, so it has to follow the Enter of the same call. An action must not
// add rules, as the loop is still walking rules_. Calls that Enter failed return before reaching
// this, so their after-actions do not run.
void FaultyDos::Leave(Operation operation) {
  const int call = calls_[Index(operation)];
  for (Rule& rule : rules_) {
    if (rule.kind == Kind::kAfter && rule.operation == operation && rule.first_call == call) {
      rule.action();
    }
  }
}

bool FaultyDos::HasCoveringRule(Operation operation) const {
  return std::any_of(rules_.begin(), rules_.end(), [operation](const Rule& rule) {
    return rule.operation == operation && rule.covered_byte >= 0;
  });
}

// Plain reads and writes carry no offset, so the handle's position is asked for, and only when a
// covering rule exists. The query goes straight to inner_, which keeps it out of the seek count
// and away from the rules. If it fails, covering rules do not apply to this transfer.
std::optional<FaultyDos::Bytes> FaultyDos::BytesAtPosition(Operation operation,
                                                           std::uint16_t handle, std::size_t size) {
  if (!HasCoveringRule(operation)) return std::nullopt;
  std::int64_t position = 0;
  if (inner_.Seek(handle, 0, platform::SeekMethod::kFromCurrent, position) != 0) {
    return std::nullopt;
  }
  return Bytes{handle, position, size};
}

FaultyDos::Verdict FaultyDos::Enter(Operation operation, std::optional<Bytes> bytes) {
  // The number is kept in a local, so an action that makes further calls through this object does
  // not change which rules hit this one.
  int call = ++calls_[Index(operation)];
  Verdict verdict;
  // These three return no error to their callers, so they must not use up a call of the sweep; the
  // check comes before Hit() for that reason.
  bool can_fail = operation != Operation::kVersion && operation != Operation::kCurrentDrive &&
                  operation != Operation::kEnvironment;
  // A sweep failure ends the call before the rules are looked at, yet the call has been counted,
  // so a rule for this exact number is passed over.
  if (sweep_ != nullptr && can_fail && sweep_->Hit()) return {true, sweep_error_};
  for (Rule& rule : rules_) {
    bool hits = false;
    if (rule.operation != operation) {
      hits = false;
    } else if (rule.covered_byte >= 0) {
      // A handle that was not opened through this object has no name here and matches no covering
      // rule.
      auto name = bytes ? names_.find(bytes->handle) : names_.end();
      // The byte must lie in [offset, offset + size). For covered byte 1000, a 512-byte read at
      // 512 hits, since 488 is below 512, while the next one at 1024 does not. A transfer of size
      // 0 never hits.
      hits = name != names_.end() && name->second == rule.file &&
             rule.covered_byte >= bytes->offset &&
             rule.covered_byte - bytes->offset < static_cast<std::int64_t>(bytes->size);
    } else {
      hits = call == rule.first_call || (rule.every_later_call && call > rule.first_call);
    }
    if (!hits) continue;
    switch (rule.kind) {
      case Kind::kBefore:
        rule.action();
        break;
      case Kind::kAfter:
        break;
      case Kind::kFail:
        return {true, rule.error, verdict.byte_limit};
      case Kind::kDeviceError: {
        // The handler is told in either case. With kRequestSucceeds the loop goes on, so a later
        // rule can still fail or shorten the same call.
        DosError error = platform::RaiseDeviceError(CriticalHandler(), rule.device_error_code);
        if (rule.after == AfterDeviceError::kRequestFails) return {true, error, verdict.byte_limit};
        break;
      }
      case Kind::kShortTransfer:
        verdict.byte_limit = std::min(verdict.byte_limit, rule.bytes);
        break;
    }
  }
  return verdict;
}

// The verdict is dropped because there is no error to return, but the call is still counted and
// its before-actions and device errors still take effect. CurrentDrive and Environment work the
// same way.
void FaultyDos::Version(std::uint8_t& major, std::uint8_t& minor) {
  Enter(Operation::kVersion);
  inner_.Version(major, minor);
}

DosError FaultyDos::Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  Verdict verdict = Enter(Operation::kOpen);
  if (verdict.failed) return verdict.error;
  DosError error = inner_.Open(name, mode, handle);
  // Recorded only on success, when the handle is valid; a handle number used again gets its new
  // file's name.
  if (error == platform::dos_error::kNone) names_[handle] = FilePart(name);
  return error;
}

DosError FaultyDos::Close(std::uint16_t handle) {
  Verdict verdict = Enter(Operation::kClose);
  if (verdict.failed) return verdict.error;
  // A close failed by a rule returns above and keeps the name, since the file is still open
  // underneath and covering rules must go on matching it.
  names_.erase(handle);
  return inner_.Close(handle);
}

DosError FaultyDos::Read(std::uint16_t handle, std::span<char> buffer, std::size_t& transferred) {
  Verdict verdict =
      Enter(Operation::kRead, BytesAtPosition(Operation::kRead, handle, buffer.size()));
  if (verdict.failed) return verdict.error;
  return inner_.Read(handle, buffer.first(std::min(buffer.size(), verdict.byte_limit)),
                     transferred);
}

DosError FaultyDos::Write(std::uint16_t handle, std::span<const char> buffer,
                          std::size_t& transferred) {
  Verdict verdict =
      Enter(Operation::kWrite, BytesAtPosition(Operation::kWrite, handle, buffer.size()));
  if (verdict.failed) return verdict.error;
  return inner_.Write(handle, buffer.first(std::min(buffer.size(), verdict.byte_limit)),
                      transferred);
}

DosError FaultyDos::Seek(std::uint16_t handle, std::int64_t offset, platform::SeekMethod method,
                         std::int64_t& position) {
  Verdict verdict = Enter(Operation::kSeek);
  return verdict.failed ? verdict.error : inner_.Seek(handle, offset, method, position);
}

DosError FaultyDos::Commit(std::uint16_t handle) {
  Verdict verdict = Enter(Operation::kCommit);
  return verdict.failed ? verdict.error : inner_.Commit(handle);
}

DosError FaultyDos::ReadAt(std::uint16_t handle, std::int64_t offset, std::span<char> buffer,
                           std::size_t& transferred) {
  // The seek is entered first; if it fails, no read is counted. The offset is known here, so the
  // handle's position need not be asked for. WriteAt follows the same order.
  Verdict move = Enter(Operation::kSeek);
  if (move.failed) return move.error;
  Verdict verdict = Enter(Operation::kRead, Bytes{handle, offset, buffer.size()});
  if (verdict.failed) return verdict.error;
  return inner_.ReadAt(handle, offset, buffer.first(std::min(buffer.size(), verdict.byte_limit)),
                       transferred);
}

DosError FaultyDos::WriteAt(std::uint16_t handle, std::int64_t offset, std::span<const char> buffer,
                            std::size_t& transferred) {
  Verdict move = Enter(Operation::kSeek);
  if (move.failed) return move.error;
  Verdict verdict = Enter(Operation::kWrite, Bytes{handle, offset, buffer.size()});
  if (verdict.failed) return verdict.error;
  return inner_.WriteAt(handle, offset, buffer.first(std::min(buffer.size(), verdict.byte_limit)),
                        transferred);
}

DosError FaultyDos::OpenWindow(std::uint16_t handle, std::int64_t offset, std::size_t size,
                               platform::FileWindow& window) {
  // Covering rules are checked against the full size asked for, even if a short-transfer rule then
  // makes the window smaller.
  Verdict verdict = Enter(Operation::kRead, Bytes{handle, offset, size});
  if (verdict.failed) return verdict.error;
  DosError error = inner_.OpenWindow(handle, offset, std::min(size, verdict.byte_limit), window);
  // Every compare-and-swap comes through SwapByte here, to be counted and failed.
  window.in_place = nullptr;
  window.faults = nullptr;
  // Runs even when the inner open returned an error, because only a verdict's failure leaves
  // early. The after-action goes by the read count, which Read and ReadAt advance too.
  Leave(Operation::kRead);
  return error;
}

DosError FaultyDos::SwapByte(platform::FileWindow& window, std::int64_t offset,
                             std::uint8_t expected, std::uint8_t desired,
                             platform::SwapOutcome& outcome) {
  Verdict verdict = Enter(Operation::kWrite, Bytes{window.handle, offset, 1});
  if (verdict.failed) return verdict.error;
  // One byte cannot be moved in part, so a limit of 0 becomes a write fault without a swap being
  // tried, and any larger limit changes nothing.
  if (verdict.byte_limit == 0) return platform::dos_error::kWriteFault;
  DosError error = inner_.SwapByte(window, offset, expected, desired, outcome);
  Leave(Operation::kWrite);
  return error;
}

DosError FaultyDos::FileSize(std::uint16_t handle, std::int64_t& size) {
  Verdict verdict = Enter(Operation::kFileSize);
  if (verdict.failed) return verdict.error;
  DosError error = inner_.FileSize(handle, size);
  // The action runs after `size` has been filled in, so a change it makes to the file shows only
  // in a later check.
  Leave(Operation::kFileSize);
  return error;
}

DosError FaultyDos::IsDiskFile(std::uint16_t handle, bool& disk_file) {
  Verdict verdict = Enter(Operation::kIsDiskFile);
  return verdict.failed ? verdict.error : inner_.IsDiskFile(handle, disk_file);
}

DosError FaultyDos::DescribeOpenFile(std::uint16_t handle, platform::OpenFileFacts& facts) {
  Verdict verdict = Enter(Operation::kDescribeOpenFile);
  return verdict.failed ? verdict.error : inner_.DescribeOpenFile(handle, facts);
}

DosError FaultyDos::NamesOpenFile(std::string_view name, std::uint16_t handle, bool& same) {
  Verdict verdict = Enter(Operation::kNamesOpenFile);
  return verdict.failed ? verdict.error : inner_.NamesOpenFile(name, handle, same);
}

DosError FaultyDos::FindFirst(std::string_view spec, std::uint8_t attributes,
                              platform::FindState& state) {
  Verdict verdict = Enter(Operation::kFindFirst);
  return verdict.failed ? verdict.error : inner_.FindFirst(spec, attributes, state);
}

DosError FaultyDos::FindNext(platform::FindState& state) {
  Verdict verdict = Enter(Operation::kFindNext);
  return verdict.failed ? verdict.error : inner_.FindNext(state);
}

std::uint8_t FaultyDos::CurrentDrive() {
  Enter(Operation::kCurrentDrive);
  return inner_.CurrentDrive();
}

DosError FaultyDos::SelectDrive(std::uint8_t drive) {
  Verdict verdict = Enter(Operation::kSelectDrive);
  return verdict.failed ? verdict.error : inner_.SelectDrive(drive);
}

DosError FaultyDos::CurrentDirectory(std::uint8_t drive, std::string& path) {
  Verdict verdict = Enter(Operation::kCurrentDirectory);
  return verdict.failed ? verdict.error : inner_.CurrentDirectory(drive, path);
}

DosError FaultyDos::ChangeDirectory(std::string_view path) {
  Verdict verdict = Enter(Operation::kChangeDirectory);
  return verdict.failed ? verdict.error : inner_.ChangeDirectory(path);
}

DosError FaultyDos::MakeDirectory(std::string_view path) {
  Verdict verdict = Enter(Operation::kMakeDirectory);
  return verdict.failed ? verdict.error : inner_.MakeDirectory(path);
}

DosError FaultyDos::RemoveDirectory(std::string_view path) {
  Verdict verdict = Enter(Operation::kRemoveDirectory);
  return verdict.failed ? verdict.error : inner_.RemoveDirectory(path);
}

std::vector<std::string> FaultyDos::Environment() {
  Enter(Operation::kEnvironment);
  return inner_.Environment();
}

}  // namespace veltra::testkit
