// The user records seen in place, a window of whole records at a time, for the pass that looks
// at every record and changes a few: the records are read where the DOS services show them
// (a shared mapping on a host that maps files), and a protocol byte is changed with a
// compare-and-swap against the byte the decision was made on. The file's size is asked at the
// edges of each window, never per record, and a window never makes the file longer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boardfiles/change_log.hpp"
#include "boardfiles/user_file.hpp"
#include "dosfile/device_error_guard.hpp"
#include "platform/dos.hpp"
#include "runtime/failure_record.hpp"
#include "runtime/program.hpp"

namespace veltra {

class UserRecordWindows {
 public:
  // About this many bytes of records in a window: mapped pages count as the program's memory,
  // so a window is a few MiB, however large the file.
  static constexpr std::size_t kWindowBytes = 4 * 1024 * 1024;

  // For the user file open in program.access (OpenUserFile set record_length and file_length),
  // windows of about `window_bytes` (at least one record). The device-error guard is installed
  // for as long as this lives.
  UserRecordWindows(Program& program, std::size_t window_bytes);
  ~UserRecordWindows();
  UserRecordWindows(const UserRecordWindows&) = delete;
  UserRecordWindows& operator=(const UserRecordWindows&) = delete;

  // Shows the whole records from record `first` on (the window before is closed), ending
  // before record `stop` when that lies after `first`, and holding `first` alone when it is
  // `stop`; false when the file holds no complete
  // record `first`, its size asked again to see whether it grew. A window that cannot be
  // opened ends the run in ReportFileError with the code its read gave, on the record the
  // fault lies in.
  bool Open(std::int64_t first, std::int64_t stop = -1);
  // Makes record n part of the window, for a walk that goes down the file (an undo, newest
  // change first): a window that does not hold it is replaced by one that ends with it.
  // False when the file holds no complete record n.
  bool Reach(std::int64_t n);
  // Reach for a walk that must see record n as the file holds it now, not as a copy read
  // earlier shows it: on a host that copies windows, record n is read again, alone.
  bool ReachAsNow(std::int64_t n);
  bool Holds(std::int64_t n) const { return n >= first_ && n < end_; }
  // Whether the window shows the file as it is now (a mapping), not as it was when it opened.
  bool live() const { return window_.live; }
  std::int64_t first() const { return first_; }
  // One past the window's last record.
  std::int64_t end() const { return end_; }
  // Record n of the window, first() <= n < end(): its bytes, valid until the window closes.
  std::string_view Record(std::int64_t n) const {
    return {window_.bytes + static_cast<std::size_t>(n - first_) * length_, length_};
  }
  // Asks the file's size now, once, and gives one past the last record of the window that the
  // file still wholly holds; the records after it were cut off by another process. When a look
  // at the window met a page that had gone, the window is opened again over what is left.
  std::int64_t WholeThrough();
  // After writes into the window: the file's size asked again, and one past the last record
  // before `whole` that it still holds wholly.
  std::int64_t WholeNow(std::int64_t whole);
  // The one way the program writes a byte of the user file, for the pass and the undo alike:
  // gives record n (in the window, still whole at the last WholeThrough) the protocol code if
  // its protocol byte still holds `decided_on`, journalled first. Where the window is the
  // file's own pages the swap is made in place, without a call. A byte that went under the
  // window (a cut after the size check) is kRecordGone; a write the system could not keep
  // while the record is still there ends the run in ReportFileError with a write fault.
  // `user_check` names the record's user to the journal (UserCheckOf its name).
  RewriteOutcome Swap(std::int64_t n, std::uint8_t decided_on, std::uint8_t protocol_code,
                      std::uint64_t user_check) {
    const std::int64_t offset = ProtocolByteOffset(n, static_cast<std::int64_t>(length_));
    const auto* byte =
        reinterpret_cast<const volatile unsigned char*>(window_.bytes + (offset - window_.offset));
    // A byte another node changed since the decision needs no journal entry: it stays.
    if (*byte != decided_on && !Faulted()) return RewriteOutcome::kChangedMeanwhile;
    program_.access.record_position = n * static_cast<std::int64_t>(length_);
    if (program_.change_log) {
      program_.change_log->BeforeWrite(program_,
                                       {n, offset, decided_on, protocol_code, user_check});
    }
    program_.access.operation = FileOperation::kWrite;
    platform::SwapOutcome outcome =
        window_.in_place == nullptr
            ? SwapByCall(offset, decided_on, protocol_code)
            : platform::SwapInPlace(window_, offset, decided_on, protocol_code);
    switch (outcome) {
      case platform::SwapOutcome::kSwapped:
        return RewriteOutcome::kWritten;
      case platform::SwapOutcome::kHeldOther:
        return RewriteOutcome::kChangedMeanwhile;
      case platform::SwapOutcome::kFaulted:
        break;
    }
    return AfterFault(n);
  }
  // Closes the window: it holds no record until the next Open or Reach.
  void Close();

 private:
  // Gives the host's window back.
  void Release();
  // Opens records [first, first + count); the result code of the request.
  int OpenRecords(std::int64_t first, std::int64_t count);
  // The file's length now.
  std::int64_t SizeNow();
  // A result code above 0 ends the run in ReportFileError.
  void EndIfFailed(int result);
  // Whether a look at the window met a page that had gone.
  bool Faulted();
  // Swap through the DOS services, where the window's bytes are not the file's own pages.
  platform::SwapOutcome SwapByCall(std::int64_t offset, std::uint8_t decided_on,
                                   std::uint8_t protocol_code);
  // The swap of record n's byte faulted: kRecordGone when a cut took the record, else the run
  // ends in the report of a write the system had no room for.
  RewriteOutcome AfterFault(std::int64_t n);
  std::int64_t RecordsInside(std::int64_t size) const {
    return size / static_cast<std::int64_t>(length_);
  }

  Program& program_;
  DeviceErrorGuard guard_;
  std::size_t length_;
  std::int64_t per_window_;
  std::int64_t known_size_;
  platform::FileWindow window_;
  std::int64_t first_ = 0;
  std::int64_t end_ = 0;
  // Up to this record, windows hold one record each: a larger one over them failed.
  std::int64_t single_through_ = 0;
};

}  // namespace veltra
