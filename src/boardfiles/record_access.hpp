// Opening, reading and closing a board file through the one record access state
// (program.access). Every failing file routine ends the run in ReportFileError, with
// file_handle left as it was so that ShutDown closes the file.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/program.hpp"

namespace veltra {

inline constexpr std::uint8_t kReadDenyNone = 0x40;  // DOS 3.00 and later only
inline constexpr std::uint8_t kReadWrite = 2;

// The open mode of the files the program only reads.
std::uint8_t ReadOnlyMode(const Program& program);

// Opens an existing file into access.file_handle.
void OpenBoardFile(Program& program, std::string_view name, std::uint8_t mode);
// record_length bytes of record_buffer set to blanks, the record length changed.
void BlankRecordBuffer(RecordAccess& access, int record_length);
// access.record_position = record_length x n. At offset 0 the file length goes into
// access.file_length and the file is rewound, since a transfer at offset 0 does not move.
void PositionRecord(Program& program, std::int64_t n);
// Reads record n into record_buffer; access.transfer_count says how many bytes came, and
// the bytes after those keep what they held.
void ReadRecord(Program& program, std::int64_t n);
// Closes access.file_handle if a file is open.
void CloseBoardFile(Program& program);
// What failed in the file request that just gave access.result_code: a refused request is told
// by why it was refused, any other by what was asked of the file (access.operation).
FailureKind FileRequestKind(const RecordAccess& access);

}  // namespace veltra
