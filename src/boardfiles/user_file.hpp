// The user file, ALLUSERS.DAT: a header record and fixed-length user records, of which the
// program changes one byte, the user's default protocol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/program.hpp"

namespace veltra {

// A user record needs at least this many bytes to hold every field the program uses.
inline constexpr int kShortestUserRecord = 412;
// Where in a user record its protocol code lies: the one byte the program writes.
inline constexpr int kProtocolCodeOffset = 411;

// The offset in the user file of user record n's protocol byte (records counted from 1, the
// header being record 0): where the pass and the undo write it and where a journal's entries
// say it lies. For a record number read from outside (a journal) that lies beyond any file the
// offset wraps instead of overflowing, and the reader then refuses it.
constexpr std::int64_t ProtocolByteOffset(std::int64_t n, std::int64_t record_length) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(n) *
                                       static_cast<std::uint64_t>(record_length) +
                                   kProtocolCodeOffset);
}

// The fields of the user record in record_buffer that decide whether it is changed.
struct UserRecord {
  std::int32_t record_status = 0;  // 0: the record is in use
  // The texts are views into record_buffer: they last until the next record is read.
  std::string_view user_name;      // empty when its length byte is 0 or above 25
  std::string_view level_name;     // empty when its length byte is 0 or above 10
  std::uint8_t protocol_code = 0;  // as stored
};

// Opens run.user_file_path as OpenUserFile does and closes it again: anything but a file of a
// disk (a device, a pipe, a link to either), a file that cannot be opened as the pass opens
// it, or a record length too short ends the run in ErrorTrap or ReportFileError.
// context_message is left as it was.
void CheckUserFile(Program& program);
// Opens run.user_file_path for reading and writing (for reading only in a dry run), sets
// context_message to name the user file, and takes record_length from the header (a value above
// 32767 reads as 256), with record_buffer that many blanks; access.file_length holds the file's
// length at the open. A file that is not a file of a disk, or a record length too short for the
// protocol byte, ends the run in ErrorTrap before any user record is read, the file left for
// ShutDown to close.
void OpenUserFile(Program& program);
// The fields of a whole user record of at least kShortestUserRecord bytes (OpenUserFile
// refuses shorter records), read straight from its bytes; the texts are views into them.
UserRecord DecodeUserRecord(std::string_view record);
// The protocol_table entry a stored code stands for: codes above 20 and codes of unassigned
// external slots stand for entry 0, "UNKNOWN".
int ProtocolIndex(const RunState& run, std::uint8_t protocol_code);
enum class RewriteOutcome {
  kWritten,
  kChangedMeanwhile,  // the protocol byte no longer holds the code the decision was made on
  kRecordGone,        // the file no longer holds the whole record: it was cut meanwhile
};
// Whether run.user_file_path still names the open user file: false once it was removed,
// moved away or another file put in its place.
bool UserFileStillNamed(Program& program);
// The check by which the run's journal names the user of a record (ChangeLog::UserCheck of
// the name as decoded); 0 when the run keeps no journal.
std::uint64_t UserCheckOf(const Program& program, std::string_view user_name);

}  // namespace veltra
