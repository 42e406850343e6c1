// Reading the records of the open board file ahead of a pass that takes them in order: many
// records come in one DOS read, into a block whose size does not grow with the file, and each
// ReadRecord is served from it. The writes of a pass do not go through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "dosfile/device_error_guard.hpp"
#include "frame/program.hpp"

namespace veltra {

class RecordReadAhead {
 public:
  // About this many bytes are read at once (at least one record).
  static constexpr std::size_t kBlockBytes = 128 * 1024;

  // For the file open in program.access, in records of access.record_length bytes (above 0).
  // The guard is installed for as long as this lives: one for the whole pass.
  explicit RecordReadAhead(Program& program);
  RecordReadAhead(const RecordReadAhead&) = delete;
  RecordReadAhead& operator=(const RecordReadAhead&) = delete;

  // What ReadRecord(program, n) does, for a record n from 1: access.record_position and
  // transfer_count are set as it sets them, a failed read ends the run in ReportFileError with
  // the same result code, and record() holds the bytes read (record_buffer is not filled).
  //
  // Record n comes from the block when the block holds all of it; otherwise a new block is
  // read from record n on, at this moment, so a file that grew since the last block read is
  // seen grown and the records end where a read of record n alone would have ended them. When
  // a block read fails, the records it would have held are read one at a time, so a fault
  // is reported on the record it lies in, with the code a read of that record gives.
  void ReadRecord(std::int64_t n);
  // The bytes of the record last read: transfer_count of them, valid until the next read.
  std::string_view record() const { return record_; }
  // The guard in force: the pass's own transfers may run under it too.
  DeviceErrorGuard& guard() { return guard_; }

 private:
  // One DOS read from record n on into the block; false when it failed.
  bool ReadBlock(std::int64_t n);
  // Record n alone, reported as ReadRecord reports it.
  void ReadSingle(std::int64_t n);

  // The block starts on a page: the host copies into a buffer so aligned several times faster.
  static constexpr std::size_t kBlockAlignment = 4096;
  struct FreeBlock {
    void operator()(char* block) const {
      ::operator delete (block, std::align_val_t{kBlockAlignment});
    }
  };
  static std::unique_ptr<char, FreeBlock> AllocateBlock(std::size_t bytes);

  Program& program_;
  DeviceErrorGuard guard_;
  std::size_t length_;
  std::size_t block_bytes_;  // whole records
  std::unique_ptr<char, FreeBlock> block_;
  std::int64_t first_ = 0;     // the record at the start of the block
  std::int64_t complete_ = 0;  // whole records the block holds
  // Up to this record, records are read one at a time: a block read over them failed.
  std::int64_t single_through_ = 0;
  std::string_view record_;
};

}  // namespace veltra
