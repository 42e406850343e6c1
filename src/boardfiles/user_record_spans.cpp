#include "boardfiles/user_record_spans.hpp"

#include <algorithm>

#include "boardfiles/record_access.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

UserRecordWindows::UserRecordWindows(Program& program, std::size_t window_bytes)
    : program_(program),
      guard_(program.dos),
      length_(static_cast<std::size_t>(program.access.record_length)),
      per_window_(static_cast<std::int64_t>(std::max<std::size_t>(1, window_bytes / length_))),
      known_size_(program.access.file_length) {}

UserRecordWindows::~UserRecordWindows() {
  Release();
}

void UserRecordWindows::Close() {
  Release();
  first_ = end_ = 0;
}

void UserRecordWindows::Release() {
  if (window_.handle != 0) program_.dos.CloseWindow(window_);
  window_ = platform::FileWindow{};
}

void UserRecordWindows::EndIfFailed(int result) {
  if (result == 0) return;
  program_.access.result_code = result;
  ReportFileError(program_, FileRequestKind(program_.access));
}

int UserRecordWindows::OpenRecords(std::int64_t first, std::int64_t count) {
  Release();
  program_.access.operation = FileOperation::kRead;
  guard_.ClearRecorded();
  return guard_.ResultOf(program_.dos.OpenWindow(
      program_.access.file_handle, first * static_cast<std::int64_t>(length_),
      static_cast<std::size_t>(count) * length_, window_));
}

std::int64_t UserRecordWindows::SizeNow() {
  std::int64_t size = 0;
  program_.access.operation = FileOperation::kFindLength;
  guard_.ClearRecorded();
  EndIfFailed(guard_.ResultOf(program_.dos.FileSize(program_.access.file_handle, size)));
  return size;
}

bool UserRecordWindows::Open(std::int64_t first, std::int64_t stop) {
  Close();
  first_ = end_ = first;
  program_.access.record_position = first * static_cast<std::int64_t>(length_);
  std::int64_t available = RecordsInside(known_size_) - first;
  if (available <= 0) {
    // The records end where the size said at the last look; the file may have grown since.
    known_size_ = SizeNow();
    available = RecordsInside(known_size_) - first;
    if (available <= 0) return false;
  }
  std::int64_t count = first <= single_through_ ? 1 : std::min(per_window_, available);
  if (stop > first) count = std::min(count, stop - first);
  // The window at a held record holds it alone: a stop that came while it was held is taken
  // right after it.
  if (stop == first) count = 1;
  int result = OpenRecords(first, count);
  if (result != 0 && count > 1) {
    // The fault is reported on the record it lies in: the records of the failed window are
    // opened one at a time.
    single_through_ = first + count - 1;
    result = OpenRecords(first, 1);
  }
  EndIfFailed(result);
  end_ = first + static_cast<std::int64_t>(window_.size / length_);
  // A window that shows fewer records than the size promised: the file was cut meanwhile.
  if (end_ < first + count) {
    known_size_ = window_.offset + static_cast<std::int64_t>(window_.size);
  }
  return end_ > first;
}

bool UserRecordWindows::Reach(std::int64_t n) {
  if (Holds(n)) return true;
  // A walk that comes down from the window right above will likely go through this one too,
  // from its end down: read-ahead would not follow it, so the window is asked for whole. One
  // that jumps (few changes far apart) reads only the pages it looks at.
  const bool coming_down = n < first_ && first_ - n <= per_window_;
  const std::int64_t first = std::max<std::int64_t>(1, n - per_window_ + 1);
  Open(first, n + 1);
  if (coming_down && Holds(n)) program_.dos.ReadAhead(window_);
  // A window cut short (the file ended sooner, or a read over it failed and its records are
  // being taken one at a time) may end before n: record n alone then says which it was.
  if (!Holds(n) && first < n) Open(n, n + 1);
  return Holds(n);
}

std::int64_t UserRecordWindows::WholeThrough() {
  known_size_ = SizeNow();
  std::int64_t whole = std::clamp(RecordsInside(known_size_), first_, end_);
  if (Faulted() && whole > first_) {
    // Zeros stand where pages went: the records still there are shown afresh.
    EndIfFailed(OpenRecords(first_, whole - first_));
    whole = first_ + static_cast<std::int64_t>(window_.size / length_);
    end_ = whole;
  }
  return whole;
}

std::int64_t UserRecordWindows::WholeNow(std::int64_t whole) {
  known_size_ = SizeNow();
  return std::clamp(RecordsInside(known_size_), first_, whole);
}

bool UserRecordWindows::ReachAsNow(std::int64_t n) {
  if (window_.live) return Reach(n);
  // A copy may be older than another node's latest write to the record.
  return Open(n, n + 1);
}

platform::SwapOutcome UserRecordWindows::SwapByCall(std::int64_t offset, std::uint8_t decided_on,
                                                    std::uint8_t protocol_code) {
  platform::SwapOutcome outcome = platform::SwapOutcome::kFaulted;
  guard_.ClearRecorded();
  EndIfFailed(
      guard_.ResultOf(program_.dos.SwapByte(window_, offset, decided_on, protocol_code, outcome)));
  return outcome;
}

RewriteOutcome UserRecordWindows::AfterFault(std::int64_t n) {
  // The page of the byte went: cut off with the end of the file, or the system had no room
  // for the write while the record is still there.
  if (SizeNow() < (n + 1) * static_cast<std::int64_t>(length_)) return RewriteOutcome::kRecordGone;
  program_.access.operation = FileOperation::kWriteWithoutRoom;
  EndIfFailed(RefusedResult(platform::dos_error::kWriteFault));
  return RewriteOutcome::kRecordGone;  // not reached: the report ends the run
}

bool UserRecordWindows::Faulted() {
  if (window_.faults != nullptr) return window_.faults->load(std::memory_order_acquire) != 0;
  return program_.dos.WindowFaulted(window_);
}

}  // namespace veltra
