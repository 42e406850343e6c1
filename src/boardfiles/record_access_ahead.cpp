/*
 * Serves a pass over the records from one block, refilled when the wanted record is not wholly in
 * it. first_ and complete_ say which records the block holds, and single_through_ marks the
 * stretch where a failed block read forces single reads. Both kinds of read fill the same block,
 * so each resets complete_ before relying on it again.
 */
#include "boardfiles/record_access_ahead.hpp"

#include <algorithm>
#include <new>
#include <span>

#include "dosfile/handle_io.hpp"
#include "errors/error_trap.hpp"

namespace veltra {

std::unique_ptr<char, RecordReadAhead::FreeBlock> RecordReadAhead::AllocateBlock(
    std::size_t bytes) {
  // Aligned operator new rather than aligned_alloc, which the Windows C library lacks; it
  // throws bad_alloc itself.
  return std::unique_ptr<char, FreeBlock>(static_cast<char*>(
      ::operator new ((bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment,
                      std::align_val_t{kBlockAlignment})));
}

// Each initializer uses the members before it, so their declaration order matters. With 412-byte
// records, 131072 / 412 gives 318 records, a block of 131016 bytes.
RecordReadAhead::RecordReadAhead(Program& program)
    : program_(program),
      guard_(program.dos),
      length_(static_cast<std::size_t>(program.access.record_length)),
      block_bytes_(std::max<std::size_t>(1, kBlockBytes / length_) * length_),
      block_(AllocateBlock(block_bytes_)) {}

void RecordReadAhead::ReadRecord(std::int64_t n) {
  RecordAccess& access = program_.access;
  access.record_position = static_cast<std::int64_t>(length_) * n;
  if (n >= first_ && n < first_ + complete_) {
    record_ =
        std::string_view(block_.get() + static_cast<std::size_t>(n - first_) * length_, length_);
    access.transfer_count = length_;
    return;
  }
  std::int64_t records_per_block = static_cast<std::int64_t>(block_bytes_ / length_);
  if (n > single_through_ && records_per_block > 1) {
    if (ReadBlock(n)) return;
    // With 318 records to a block, a failure at record 1001 sets 1318, and block reads resume at
    // 1319.
    single_through_ = n + records_per_block - 1;
  }
  ReadSingle(n);
}

bool RecordReadAhead::ReadBlock(std::int64_t n) {
  RecordAccess& access = program_.access;
  std::size_t count = block_bytes_;
  // A local result keeps a failed block read out of access.result_code; the single read that
  // follows sets the code reported.
  int result = 0;
  TransferBlock(guard_, program_.dos, access.file_handle, kTransferRead, access.record_position,
                std::span<char>(block_.get(), block_bytes_), count, result);
  complete_ = 0;
  if (result != 0) return false;
  first_ = n;
  // With 412-byte records, 1000 bytes make 2 whole records; asking for the third reads the file
  // again from there.
  complete_ = static_cast<std::int64_t>(count / length_);
  // Fewer bytes than a record: the file ends inside record n, which ends the records.
  access.transfer_count = std::min(count, length_);
  record_ = std::string_view(block_.get(), access.transfer_count);
  return true;
}

void RecordReadAhead::ReadSingle(std::int64_t n) {
  RecordAccess& access = program_.access;
  complete_ = 0;
  access.transfer_count = length_;
  TransferBlock(guard_, program_.dos, access.file_handle, kTransferRead, access.record_position,
                std::span<char>(block_.get(), length_), access.transfer_count, access.result_code);
  if (access.result_code != 0) ReportFileError(program_);
  first_ = n;
  // A partial record is not counted as held, so asking for it again goes back to the file.
  complete_ = access.transfer_count == length_ ? 1 : 0;
  record_ = std::string_view(block_.get(), access.transfer_count);
}

}  // namespace veltra
