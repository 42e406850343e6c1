// Writes the three files of a Wildcat! 3.x board (MAKEWILD.DAT, SECLEVEL.DAT, ALLUSERS.DAT)
// from a few readable lines, for the tests, the benchmarks and the sample-board tool:
//
//   Board b;
//   b.version = "3.50";
//   b.AddLevel(10, "Normal");
//   b.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 9});
//   b.WriteTo(dir);
//
// Hostile boards start from a sound one and overwrite bytes, cut a file short or leave it out
// (Board::configuration_raw, levels_raw, users_raw).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltra::testkit {

// Where the fields lie in the board files.
namespace board_layout {
inline constexpr std::size_t kConfigurationBytes = 1024;
inline constexpr std::size_t kVersionField = 0;  // length byte, then 10 characters
inline constexpr std::size_t kVersionRoom = 10;
inline constexpr std::size_t kBoardNameField = 64;
inline constexpr std::size_t kBoardNameRoom = 30;
inline constexpr std::size_t kUserFolderField = 163;
inline constexpr std::size_t kUserFolderRoom = 60;
inline constexpr std::size_t kExternalLetters = 383;  // ten letter bytes
inline constexpr std::size_t kExternalNameRoom = 12;
// Length byte of the name of external protocol k (1 to 10).
constexpr std::size_t ExternalNameField(int k) {
  return 640 + 13 * static_cast<std::size_t>(k);
}

inline constexpr std::size_t kLevelRecordBytes = 592;
inline constexpr std::size_t kLevelNameField = 0;
inline constexpr std::size_t kLevelNameRoom = 10;
inline constexpr std::size_t kLevelNumber = 574;  // 16-bit unsigned

inline constexpr std::size_t kHeaderRecordLength = 12;  // 16-bit unsigned, in the header
inline constexpr std::size_t kUserStatus = 0;           // signed 32-bit
inline constexpr std::size_t kUserNameField = 4;
inline constexpr std::size_t kUserNameRoom = 25;
inline constexpr std::size_t kUserLevelField = 124;
inline constexpr std::size_t kUserLevelRoom = 10;
inline constexpr std::size_t kUserProtocol = 411;
}  // namespace board_layout

struct BoardLevel {
  std::uint16_t number = 0;
  std::string name;
};

struct BoardUser {
  std::int32_t status = 0;  // 0: an active record
  std::string name;
  std::string level;
  std::uint8_t protocol = 0;
};

struct ExternalProtocol {
  char letter = '\0';
  std::string name;
};

// Changes applied to one file after its sound bytes are laid out: patches first (the file
// grows with zero bytes when a patch lies beyond its end), then the cut to truncate_to bytes.
struct RawOverrides {
  std::vector<std::pair<std::size_t, std::string>> patches;
  std::optional<std::size_t> truncate_to;
  bool omit = false;  // the file is not written at all

  RawOverrides& Patch(std::size_t offset, std::string bytes) {
    patches.emplace_back(offset, std::move(bytes));
    return *this;
  }
  RawOverrides& Byte(std::size_t offset, std::uint8_t value) {
    return Patch(offset, std::string(1, static_cast<char>(value)));
  }
};

struct Board {
  std::string version = "3.50";
  std::string name = "VELTRA TEST BOARD";
  // The text stored as the user-file directory, in front of "ALLUSERS.DAT". Without it,
  // WriteTo stores the host folder it writes the user file into, with a trailing '/'.
  std::optional<std::string> user_folder;
  // Where WriteTo puts ALLUSERS.DAT; without it, the folder given to WriteTo.
  std::optional<std::filesystem::path> user_file_directory;
  std::array<ExternalProtocol, 10> externals{};  // external protocols 1 to 10
  std::vector<BoardLevel> levels;
  std::vector<BoardUser> users;
  std::uint16_t record_length = 512;  // bytes per user record, the header included
  // The record length stored in the header, when it is to differ from the real layout.
  std::optional<std::uint16_t> header_record_length;

  RawOverrides configuration_raw;
  RawOverrides levels_raw;
  RawOverrides users_raw;

  Board& AddLevel(std::uint16_t number, std::string level_name);
  Board& AddUser(BoardUser user);
  // k from 1 to 10.
  Board& SetExternal(int k, char letter, std::string protocol_name);

  // The bytes of each file, overrides applied. The configuration needs the user folder text.
  std::string ConfigurationBytes(const std::string& stored_user_folder) const;
  std::string SecurityLevelBytes() const;
  std::string UserFileBytes() const;

  // Writes the files into `folder` (ALLUSERS.DAT into user_file_directory when set) and
  // returns the path of the user file.
  std::filesystem::path WriteTo(const std::filesystem::path& folder) const;
};

// Offset of user record n (from 1) in a user file with the given record length.
constexpr std::uint64_t UserRecordOffset(std::uint64_t n, std::uint16_t record_length) {
  return n * record_length;
}

}  // namespace veltra::testkit
