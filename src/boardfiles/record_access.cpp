/*
 * Works on one board file at a time through the shared program.access. Each request first notes in
 * operation what it is about to ask, then calls the DOS routine, and a nonzero result_code is
 * turned into a failure kind from those two fields. The record length must be set with
 * BlankRecordBuffer before records are read by number.
 */
#include "boardfiles/record_access.hpp"

#include "dosfile/device_error_guard.hpp"
#include "dosfile/handle_io.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

namespace {

constexpr platform::DosError kSharingViolation = 32;  // DOS with SHARE, and Windows

// Opens, closes and transfers report a failure above 0; the length query any code but 0,
// which comes to the same for every code the routines give.
void CheckResult(Program& program) {
  if (program.access.result_code != 0) ReportFileError(program, FileRequestKind(program.access));
}

}  // namespace

std::uint8_t ReadOnlyMode(const Program& program) {
  return program.run.dos3_or_later ? kReadDenyNone : kReadWrite;
}

void OpenBoardFile(Program& program, std::string_view name, std::uint8_t mode) {
  RecordAccess& access = program.access;
  access.file_handle = 0;
  access.result_code = 0;
  access.file_name = std::string(name);
  // The low two bits hold the access wanted: 40h gives 0, reading, while 2 counts as writing, even
  // where ReadOnlyMode chose it for an older DOS.
  access.operation =
      (mode & 3) == 0 ? FileOperation::kOpenForReading : FileOperation::kOpenForWriting;
  OpenFile(program.dos, kOpenExisting, name, mode, 0, access.file_handle, access.result_code);
  CheckResult(program);
}

void BlankRecordBuffer(RecordAccess& access, int record_length) {
  access.record_length = record_length;
  // Blanks matter after a short read: the bytes that did not arrive are then seen as blanks, not
  // as the previous record.
  access.record_buffer.assign(static_cast<std::size_t>(record_length), ' ');
}

void PositionRecord(Program& program, std::int64_t n) {
  RecordAccess& access = program.access;
  // Widened before multiplying, so a large file's offset does not overflow an int; record 3 of 592
  // bytes starts at 1776.
  access.record_position = std::int64_t{access.record_length} * n;
  if (access.record_position == 0) {
    access.operation = FileOperation::kFindLength;
    FileLength(program.dos, access.file_handle, access.file_length, access.result_code);
    CheckResult(program);
  }
}

void ReadRecord(Program& program, std::int64_t n) {
  RecordAccess& access = program.access;
  PositionRecord(program, n);
  // Goes in as the bytes wanted and comes back as the bytes read, so it is set again for each
  // record.
  access.transfer_count = static_cast<std::size_t>(access.record_length);
  access.operation = FileOperation::kRead;
  TransferBlock(program.dos, access.file_handle, kTransferRead, access.record_position,
                std::span<char>(access.record_buffer.data(), access.transfer_count),
                access.transfer_count, access.result_code);
  CheckResult(program);
}

void CloseBoardFile(Program& program) {
  RecordAccess& access = program.access;
  // Handle 0 means no file is open, which makes a second close do nothing.
  if (access.file_handle == 0) return;
  access.operation = FileOperation::kClose;
  OpenFile(program.dos, kClose, "", 0, 0, access.file_handle, access.result_code);
  CheckResult(program);
  // Cleared only once the close has succeeded.
  access.file_handle = 0;
}

FailureKind FileRequestKind(const RecordAccess& access) {
  // The refusal codes are tested before the operation, so a sharing violation during an open is
  // told as a file in use, not as kCannotOpen.
  if (access.result_code == RefusedResult(platform::dos_error::kAccessDenied)) {
    return access.operation == FileOperation::kOpenForWriting ? FailureKind::kWriteAccessRefused
                                                              : FailureKind::kAccessRefused;
  }
  if (access.result_code == RefusedResult(kSharingViolation)) return FailureKind::kFileInUse;
  switch (access.operation) {
    case FileOperation::kOpenForReading:
    case FileOperation::kOpenForWriting:
      return FailureKind::kCannotOpen;
    case FileOperation::kFindLength:
      return FailureKind::kLength;
    case FileOperation::kWrite:
    case FileOperation::kWriteWithoutRoom:
      return FailureKind::kWrite;
    case FileOperation::kFlush:
      return FailureKind::kFlush;
    case FileOperation::kClose:
      return FailureKind::kClose;
    case FileOperation::kNone:
    case FileOperation::kRead:
      break;
  }
  return FailureKind::kRead;
}

}  // namespace veltra
