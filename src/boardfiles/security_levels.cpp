#include "boardfiles/security_levels.hpp"

#include "boardfiles/field_decoders.hpp"
#include "boardfiles/record_access.hpp"
#include "boardfiles/sort_by_key.hpp"
#include "dosfile/locate_data_file.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

constexpr int kLevelRecordBytes = 592;
// A record cut short by at most this many bytes still counts as a level.
constexpr int kMissingBytesAllowed = 5;
constexpr int kMostLevels = 100;
constexpr int kNameField = 0;
constexpr int kNameRoom = 10;
constexpr int kNumberField = 574;
constexpr int kKeyLength = 4;
constexpr int kLineLength = kKeyLength + kNameRoom;

// The level number right-aligned in four characters, the sort key of the line; a number of
// 10000 or more keeps its last four digits.
std::string NumberKey(std::uint32_t number) {
  return RightPart("   " + NumberText(number), kKeyLength);
}

// The level's whole number rides along at the end of its line through the sort, which moves
// lines whole and looks at their keys alone: five digits, put back into level_numbers after.
constexpr std::size_t kNumberDigits = 5;

std::string NumberSuffix(std::uint32_t number) {
  std::string digits = std::to_string(number);
  return std::string(kNumberDigits - digits.size(), '0') + digits;
}

}  // namespace

void ReadSecurityLevels(Program& program) {
  RunState& run = program.run;
  RecordAccess& access = program.access;
  std::string name = LocateDataFile(program, "SECLEVEL.DAT");
  run.context_message = "ERROR reading SECLEVEL.DAT";
  OpenBoardFile(program, name, ReadOnlyMode(program));
  int count = 0;
  while (count < kMostLevels) {
    BlankRecordBuffer(access, kLevelRecordBytes);
    ReadRecord(program, count);
    if (access.transfer_count < std::size_t{kLevelRecordBytes - kMissingBytesAllowed}) break;
    std::string level_name = ReadLengthPrefixed(access, kNameField, kNameRoom);
    std::uint32_t number = ReadUnsignedWord(access, kNumberField);
    run.level_list[count] =
        LeftPart(NumberKey(number) + level_name + std::string(9, ' '), kLineLength) +
        NumberSuffix(number);
    ++count;
  }
  run.last_level = count - 1;
  SortByKey(run.level_list, run.last_level, 1, kKeyLength);
  for (int i = 0; i <= run.last_level; ++i) {
    std::string& line = run.level_list[i];
    run.level_numbers[i] =
        static_cast<std::uint32_t>(std::stoul(line.substr(line.size() - kNumberDigits)));
    line.resize(line.size() - kNumberDigits);
    line.replace(0, kKeyLength, "( )-");
  }
  CloseBoardFile(program);
}

}  // namespace veltra
