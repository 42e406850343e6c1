/*
 * Lays out the board files as byte strings in memory, then writes them to disk. The setters only
 * fill the Board. Each byte builder starts from zero bytes, places fields at the board_layout
 * offsets through the Put helpers and ends in Applied, so raw overrides act last and can replace
 * anything laid out before them. WriteTo settles the folder text first, because the configuration
 * stores it, and skips a file whose overrides say omit.
 */
#include "testkit/boards/board_builder.hpp"

#include <algorithm>
#include <stdexcept>

#include "testkit/boards/file_bytes.hpp"

namespace veltra::testkit {

namespace {

namespace layout = board_layout;

void PutBytes(std::string& file, std::size_t offset, const std::string& bytes) {
  // Growing comes first because replace throws when the offset lies past the end. It then swaps
  // equal lengths, so the bytes after the field stay where they are.
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
  file.replace(offset, bytes.size(), bytes);
}

void PutByte(std::string& file, std::size_t offset, std::uint8_t value) {
  PutBytes(file, offset, std::string(1, static_cast<char>(value)));
}

void PutWord(std::string& file, std::size_t offset, std::uint16_t value) {
  // Low byte first: 12345 is 0x3039 and is stored as 0x39, 0x30.
  PutByte(file, offset, static_cast<std::uint8_t>(value & 0xFF));
  PutByte(file, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void PutLong(std::string& file, std::size_t offset, std::int32_t value) {
  // Shifting the unsigned bits keeps the sign out of it: a status of -1 becomes four 0xFF bytes,
  // and 1 becomes 1, 0, 0, 0.
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    PutByte(file, offset + i, static_cast<std::uint8_t>(bits >> (8 * i)));
  }
}

// A length byte and the text after it. A text that does not fit its room is a mistake in the
// board description; hostile length bytes are written with RawOverrides instead.
void PutField(std::string& file, std::size_t offset, std::size_t room, const std::string& text,
              const char* what) {
  if (text.size() > room) {
    throw std::invalid_argument(std::string(what) + " \"" + text + "\" is longer than " +
                                std::to_string(room) + " characters");
  }
  // The largest room passed in is 60, so a checked size fits the length byte.
  PutByte(file, offset, static_cast<std::uint8_t>(text.size()));
  PutBytes(file, offset + 1, text);
}

std::string Applied(std::string file, const RawOverrides& raw) {
  // Patches run in the order they were added, so a later one wins where two overlap.
  for (const auto& [offset, bytes] : raw.patches) PutBytes(file, offset, bytes);
  // This can lengthen as well as cut: truncate_to 2000 on the 1024-byte configuration adds 976
  // zero bytes.
  if (raw.truncate_to) file.resize(*raw.truncate_to, '\0');
  return file;
}

}  // namespace

Board& Board::AddLevel(std::uint16_t number, std::string level_name) {
  levels.push_back({number, std::move(level_name)});
  return *this;
}

Board& Board::AddUser(BoardUser user) {
  users.push_back(std::move(user));
  return *this;
}

Board& Board::SetExternal(int k, char letter, std::string protocol_name) {
  if (k < 1 || k > 10) throw std::out_of_range("external protocols are numbered 1 to 10");
  // Protocol k lives in element k - 1, and setting the same k again replaces it.
  externals[k - 1] = {letter, std::move(protocol_name)};
  return *this;
}

std::string Board::ConfigurationBytes(const std::string& stored_user_folder) const {
  std::string file(layout::kConfigurationBytes, '\0');
  PutField(file, layout::kVersionField, layout::kVersionRoom, version, "version");
  PutField(file, layout::kBoardNameField, layout::kBoardNameRoom, name, "board name");
  PutField(file, layout::kUserFolderField, layout::kUserFolderRoom, stored_user_folder,
           "user-file folder");
  for (int k = 1; k <= 10; ++k) {
    const ExternalProtocol& external = externals[k - 1];
    PutByte(file, layout::kExternalLetters + k - 1, static_cast<std::uint8_t>(external.letter));
    // The letters sit side by side, but the names are 13 bytes apart, a length byte and 12
    // characters: protocol 1 starts at 653 and protocol 10 at 770.
    PutField(file, layout::ExternalNameField(k), layout::kExternalNameRoom, external.name,
             "external protocol name");
  }
  return Applied(std::move(file), configuration_raw);
}

std::string Board::SecurityLevelBytes() const {
  std::string file(levels.size() * layout::kLevelRecordBytes, '\0');
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Levels keep the order in which they were added; the second one has its number at 592 + 574 =
    // 1166.
    std::size_t record = i * layout::kLevelRecordBytes;
    PutField(file, record + layout::kLevelNameField, layout::kLevelNameRoom, levels[i].name,
             "level name");
    PutWord(file, record + layout::kLevelNumber, levels[i].number);
  }
  return Applied(std::move(file), levels_raw);
}

std::string Board::UserFileBytes() const {
  // Fields that lie beyond a short record are laid out whole and then cut at the record's
  // end, so a record never spills into the next one.
  // The header is record 0; the program reads its first 16 bytes whatever the length.
  std::string file(std::max<std::size_t>(record_length, 16), '\0');
  // Only the stored number changes with header_record_length; the records below are still laid out
  // with record_length.
  PutWord(file, layout::kHeaderRecordLength, header_record_length.value_or(record_length));
  for (const BoardUser& user : users) {
    // 412 bytes, just enough to reach past the protocol byte, the last field set here.
    std::string record(layout::kUserProtocol + 1, '\0');
    PutLong(record, layout::kUserStatus, user.status);
    PutField(record, layout::kUserNameField, layout::kUserNameRoom, user.name, "user name");
    PutField(record, layout::kUserLevelField, layout::kUserLevelRoom, user.level,
             "user level name");
    PutByte(record, layout::kUserProtocol, user.protocol);
    // With a record_length of 512 this adds 100 zero bytes; with 411 it drops the protocol byte.
    record.resize(record_length, '\0');
    file += record;
  }
  return Applied(std::move(file), users_raw);
}

std::filesystem::path Board::WriteTo(const std::filesystem::path& folder) const {
  std::filesystem::path user_directory = user_file_directory.value_or(folder);
  // user_folder changes only the text stored in the configuration, not where the user file goes. A
  // text over 60 characters makes ConfigurationBytes throw before a file is written.
  std::string stored_folder = user_folder.value_or(user_directory.string() + "/");
  if (!configuration_raw.omit) {
    WriteFileBytes(folder / "MAKEWILD.DAT", ConfigurationBytes(stored_folder));
  }
  if (!levels_raw.omit) WriteFileBytes(folder / "SECLEVEL.DAT", SecurityLevelBytes());
  std::filesystem::path user_file = user_directory / "ALLUSERS.DAT";
  if (!users_raw.omit) WriteFileBytes(user_file, UserFileBytes());
  // Returned even when the user file was omitted, so the path may name a file that does not exist.
  return user_file;
}

}  // namespace veltra::testkit
