#include "boardfiles/board_configuration.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "boardfiles/field_decoders.hpp"
#include "boardfiles/record_access.hpp"
#include "dosfile/locate_data_file.hpp"
#include "reports/error_trap.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

constexpr int kConfigurationBytes = 1024;
constexpr int kVersionField = 0;
constexpr int kVersionRoom = 10;
constexpr int kBoardNameField = 64;
constexpr int kBoardNameRoom = 30;
constexpr int kUserFolderField = 163;
constexpr int kUserFolderRoom = 60;
constexpr int kExternalLetters = 383;
constexpr int kExternalNameRoom = 12;
constexpr int kExternalSlots = 10;
constexpr int kFirstExternalEntry = 11;
// From this version on the board offers external protocols.
constexpr int kExternalProtocolsVersion = 350;

// The folder is the text in front of the user file's name. A length beyond its room, or a NUL
// or other control byte in it (which would end or bend the name the host is given, so that the
// file checked and opened is not the one stored), makes it unusable.
bool UsableUserFolder(int stored_length, std::string_view folder) {
  if (stored_length < 1 || stored_length > kUserFolderRoom) return false;
  return std::none_of(folder.begin(), folder.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

constexpr int ExternalNameField(int k) {
  return 640 + 13 * k;
}

// Into protocol_table's external slots, or (for a board whose version hides them) into
// hidden_externals, where only a batch run's refusal looks.
void ReadExternalProtocols(Program& program, std::span<ProtocolEntry> slots) {
  RecordAccess& access = program.access;
  for (int k = 1; k <= kExternalSlots; ++k) {
    std::string name = ReadLengthPrefixed(access, ExternalNameField(k), kExternalNameRoom);
    char letter = access.record_buffer[kExternalLetters + k - 1];
    if (name.empty()) letter = ' ';
    ProtocolEntry& entry = slots[static_cast<std::size_t>(k - 1)];
    if (MenuOffersLetter(letter)) {
      entry.letter = std::string(1, letter);
      entry.name = std::move(name);
    } else {
      entry.letter = " ";
      entry.name.clear();
    }
  }
}

}  // namespace

void ReadBoardConfiguration(Program& program) {
  RunState& run = program.run;
  RecordAccess& access = program.access;
  std::string name = LocateDataFile(program, "MAKEWILD.DAT");
  run.context_message = "ERROR reading MAKEWILD.DAT";
  BlankRecordBuffer(access, kConfigurationBytes);
  OpenBoardFile(program, name, ReadOnlyMode(program));
  ReadRecord(program, 0);  // a short file reads as if blanks followed its end

  bool usable = false;
  run.board_name = ReadLengthPrefixed(access, kBoardNameField, kBoardNameRoom);
  std::string folder = ReadLengthPrefixed(access, kUserFolderField, kUserFolderRoom);
  if (UsableUserFolder(access.field_length, folder)) {
    // The folder is stored with its own trailing separator; none is added here.
    run.user_file_path = folder + "ALLUSERS.DAT";
    std::string version = ReadLengthPrefixed(access, kVersionField, kVersionRoom);
    if (access.field_length != 0) {
      usable = true;
      run.board_version_text = version;
      // A version beyond the 16-bit range is an overflow failure with the file still open.
      run.board_version = RoundToInteger(TextToNumber(version) * 100);
      run.last_protocol = 10;
      if (run.board_version >= kExternalProtocolsVersion) {
        run.last_protocol = 20;
        ReadExternalProtocols(
            program, std::span(run.protocol_table).subspan(kFirstExternalEntry, kExternalSlots));
      } else {
        ReadExternalProtocols(program, run.hidden_externals);
      }
    }
  }
  CloseBoardFile(program);
  if (!usable) ErrorTrap(program, FailureKind::kBoardFileUnusable);
}

}  // namespace veltra
