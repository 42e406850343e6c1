#include "boardfiles/user_file.hpp"

#include "boardfiles/change_log.hpp"
#include "boardfiles/field_decoders.hpp"
#include "boardfiles/record_access.hpp"
#include "dosfile/file_identity.hpp"
#include "dosfile/handle_io.hpp"
#include "platform/dos.hpp"
#include "reports/error_trap.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

constexpr int kHeaderBytes = 16;
constexpr int kHeaderRecordLength = 12;
constexpr std::uint32_t kLongestRecord = 32767;
// What a record length beyond the 16-bit signed range is taken for.
constexpr int kRecordLengthBeyondRange = 256;

constexpr int kStatusField = 0;
constexpr int kUserNameField = 4;
constexpr int kUserNameRoom = 25;
constexpr int kLevelNameField = 124;
constexpr int kLevelNameRoom = 10;
constexpr int kLastProtocolCode = 20;

// A user file must be a file of a disk: a device or a pipe never ends (a pass over
// /dev/urandom would run for ever) and would swallow the writes meant for the board.
void RefuseSpecialFile(Program& program) {
  RecordAccess& access = program.access;
  bool disk_file = false;
  QueryDiskFile(program.dos, access.file_handle, disk_file, access.result_code);
  if (access.result_code != 0) ReportFileError(program, FileRequestKind(program.access));
  if (!disk_file) {
    program.run.context_message = "ALLUSERS.DAT is not a regular file";
    ErrorTrap(program, FailureKind::kBoardFileUnusable);
  }
}

// What the user file is, from the handle: the name search may have found it under another
// spelling, or through a link, and only the open file tells which file that is.
void NoteOpenedUserFile(Program& program) {
  platform::OpenFileFacts facts;
  int result = 0;
  QueryOpenFile(program.dos, program.access.file_handle, facts, result);
  // A DOS without host files has nothing to tell; the journal then refuses to start.
  program.outcome.user_file = result == 0 ? facts : platform::OpenFileFacts{};
}

}  // namespace

void CheckUserFile(Program& program) {
  std::string context = program.run.context_message;
  // Opened as the pass will open it, so that a special file, a file the pass could not
  // write, or one whose records are too short is reported before the operator tags anything.
  OpenUserFile(program);
  CloseBoardFile(program);
  program.run.context_message = std::move(context);
}

void OpenUserFile(Program& program) {
  RecordAccess& access = program.access;
  program.run.context_message = "ERROR reading ALLUSERS.DAT";
  // A dry run changes nothing, so it needs no right to write.
  OpenBoardFile(program, program.run.user_file_path,
                program.options.dry_run ? ReadOnlyMode(program) : kReadWrite);
  RefuseSpecialFile(program);
  NoteOpenedUserFile(program);
  BlankRecordBuffer(access, kHeaderBytes);
  ReadRecord(program, 0);  // a header cut short keeps blanks for its missing bytes
  const std::uint32_t stored = ReadUnsignedWord(access, kHeaderRecordLength);
  std::uint32_t length = stored > kLongestRecord ? kRecordLengthBeyondRange : stored;
  // A shorter record would put the protocol byte, and with it the change, in the next record;
  // a length of 0 would make every record the header.
  if (length < kShortestUserRecord) {
    program.run.context_message =
        "ALLUSERS.DAT record length " + PlainNumberText(stored) + " is too short";
    ErrorTrap(program, FailureKind::kBoardFileUnusable);
  }
  BlankRecordBuffer(access, static_cast<int>(length));
}

UserRecord DecodeUserRecord(std::string_view record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  auto text = [bytes](int offset, int room) {
    unsigned length = bytes[offset];
    if (length == 0 || length > static_cast<unsigned>(room)) return std::string_view{};
    return std::string_view(reinterpret_cast<const char*>(bytes) + offset + 1, length);
  };
  UserRecord user;
  user.record_status =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[kStatusField]) |
                                static_cast<std::uint32_t>(bytes[kStatusField + 1]) << 8 |
                                static_cast<std::uint32_t>(bytes[kStatusField + 2]) << 16 |
                                static_cast<std::uint32_t>(bytes[kStatusField + 3]) << 24);
  user.user_name = text(kUserNameField, kUserNameRoom);
  user.level_name = text(kLevelNameField, kLevelNameRoom);
  user.protocol_code = bytes[kProtocolCodeOffset];
  return user;
}

int ProtocolIndex(const RunState& run, std::uint8_t protocol_code) {
  if (protocol_code > kLastProtocolCode) return 0;
  if (run.protocol_table[protocol_code].letter == " ") return 0;
  return protocol_code;
}

bool UserFileStillNamed(Program& program) {
  RecordAccess& access = program.access;
  bool same = false;
  QueryNamesOpenFile(program.dos, program.run.user_file_path, access.file_handle, same,
                     access.result_code);
  if (access.result_code != 0) ReportFileError(program, FileRequestKind(program.access));
  return same;
}

std::uint64_t UserCheckOf(const Program& program, std::string_view user_name) {
  return program.change_log ? program.change_log->UserCheck(user_name) : 0;
}

}  // namespace veltra
