/*
 * Judges user files held in memory as strings of fixed-length records, where record 0 is the
 * header and the users start at record 1. DecodeUser turns a record's bytes into fields, Picks
 * weighs those against a Selection, and PickedRecords applies both to each complete user record.
 * RewrittenThrough takes the same two steps on the old file to work out which protocol byte each
 * record of the new file should hold, while LastRewritten finds how far the changes reach. Nothing
 * is kept between calls.
 */
#include "testkit/checks/user_records.hpp"

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>

namespace veltra::testkit {

namespace {

constexpr std::size_t kHeaderLength = 12;
constexpr std::size_t kStatus = 0;
// A name or level is a length byte at its offset with the text right after it, so the name's text
// has bytes 5 to 29 of the record.
constexpr std::size_t kName = 4;
constexpr std::size_t kNameRoom = 25;
constexpr std::size_t kLevel = 124;
constexpr std::size_t kLevelRoom = 10;
constexpr std::size_t kProtocol = 411;
constexpr int kLastProtocol = 20;
// Past this many the rest of a report would only repeat itself.
constexpr int kReportedDifferences = 8;

// The cast keeps a byte above 127 from coming out negative where char is signed. The offset is not
// checked, so callers must keep it inside `bytes`.
std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// A length byte outside 1 to `room` gives an empty string, which Picks turns down: with a room of
// 10, a length of 10 is read and 11 is not.
std::string LengthPrefixed(std::string_view record, std::size_t offset, std::size_t room) {
  std::size_t length = At(record, offset);
  if (length == 0 || length > room) return "";
  return std::string(record.substr(offset + 1, length));
}

// The first byte at which the two ranges differ, from `first` up to `last` (exclusive).
std::optional<std::size_t> FirstDifference(std::string_view a, std::string_view b,
                                           std::size_t first, std::size_t last) {
  // This form of std::mismatch does not look for the end of `b`, so both views must reach `last`.
  auto [in_a, in_b] = std::mismatch(a.begin() + static_cast<std::ptrdiff_t>(first),
                                    a.begin() + static_cast<std::ptrdiff_t>(last),
                                    b.begin() + static_cast<std::ptrdiff_t>(first));
  if (in_a == a.begin() + static_cast<std::ptrdiff_t>(last)) return std::nullopt;
  return static_cast<std::size_t>(in_a - a.begin());
}

}  // namespace

std::size_t HeaderRecordLength(std::string_view file) {
  // A missing byte reads as 0x20, so a file that ends before both length bytes yields 0x2020,
  // which is 8224.
  auto byte = [&](std::size_t offset) -> std::size_t {
    return offset < file.size() ? At(file, offset) : std::size_t{' '};
  };
  // Low byte first: bytes 0x90 and 0x01 give 400.
  std::size_t length = byte(kHeaderLength) | byte(kHeaderLength + 1) << 8;
  return length > 32767 ? 256 : length;
}

// The record must have at least 412 bytes, since the protocol byte at offset 411 is read
// unchecked.
UserFields DecodeUser(std::string_view record) {
  UserFields user;
  std::uint32_t status = 0;
  // Gathered unsigned, low byte first, so the top byte can be shifted into the sign bit's place;
  // four 0xFF bytes become -1 in the cast below.
  for (std::size_t i = 0; i < 4; ++i) status |= std::uint32_t{At(record, kStatus + i)} << (8 * i);
  user.status = static_cast<std::int32_t>(status);
  user.name = LengthPrefixed(record, kName, kNameRoom);
  user.level = LengthPrefixed(record, kLevel, kLevelRoom);
  user.protocol = At(record, kProtocol);
  return user;
}

Selection SelectionWithoutExternals(std::set<std::string> levels, std::set<int> protocols,
                                    std::uint8_t replacement) {
  Selection selection{
      .levels = std::move(levels), .protocols = std::move(protocols), .replacement = replacement};
  for (int entry = 11; entry <= kLastProtocol; ++entry) selection.unassigned.insert(entry);
  return selection;
}

bool Picks(const Selection& selection, const UserFields& user) {
  if (user.status != 0 || user.name.empty() || user.level.empty()) return false;
  int entry = user.protocol;
  // Folding comes before the lookup, so code 37, or an unassigned 15, is picked only when entry 0
  // is tagged.
  if (entry > kLastProtocol || selection.unassigned.contains(entry)) entry = 0;
  return selection.protocols.contains(entry) && selection.levels.contains(user.level);
}

std::int64_t UserRecordCount(std::string_view file, std::size_t record_length) {
  if (file.size() < record_length) return 0;
  // The one taken off is the header: 2100 bytes in 512-byte records make 4 whole records, so 3
  // users, and the 52 bytes left over do not count. The record length must not be 0.
  return static_cast<std::int64_t>(file.size() / record_length) - 1;
}

std::vector<std::int64_t> PickedRecords(std::string_view file, std::size_t record_length,
                                        const Selection& selection) {
  std::vector<std::int64_t> picked;
  std::int64_t count = UserRecordCount(file, record_length);
  for (std::int64_t n = 1; n <= count; ++n) {
    std::string_view record =
        file.substr(static_cast<std::size_t>(n) * record_length, record_length);
    if (Picks(selection, DecodeUser(record))) picked.push_back(n);
  }
  return picked;
}

std::int64_t LastRewritten(std::string_view before, std::string_view after,
                           std::size_t record_length) {
  // The smaller count keeps the reads below inside both files when their sizes differ.
  std::int64_t count =
      std::min(UserRecordCount(before, record_length), UserRecordCount(after, record_length));
  for (std::int64_t n = count; n >= 1; --n) {
    std::size_t at = static_cast<std::size_t>(n) * record_length + kProtocol;
    if (before[at] != after[at]) return n;
  }
  return 0;
}

::testing::AssertionResult RewrittenThrough(std::string_view before, std::string_view after,
                                            std::size_t record_length, const Selection& selection,
                                            std::int64_t through) {
  // The smallest length let through is 412, which also keeps a length of 0 from reaching the
  // division in UserRecordCount.
  if (record_length <= kProtocol) {
    return ::testing::AssertionFailure()
           << "a record of " << record_length << " bytes holds no protocol byte";
  }
  // Everything below uses the same offsets in both files, which only holds when the sizes are
  // equal.
  if (before.size() != after.size()) {
    return ::testing::AssertionFailure()
           << "the file went from " << before.size() << " to " << after.size() << " bytes";
  }
  std::ostringstream report;
  int differences = 0;
  auto note = [&](const std::string& what) {
    if (differences++ < kReportedDifferences) report << "\n  " << what;
  };
  std::int64_t count = UserRecordCount(before, record_length);
  std::size_t users_end = static_cast<std::size_t>(count + 1) * record_length;
  // A file shorter than one record is compared whole as header and has no users.
  std::size_t header_end = std::min(record_length, before.size());
  if (auto at = FirstDifference(before, after, 0, header_end)) {
    note("header byte " + std::to_string(*at) + " changed");
  }
  if (count >= 0 && users_end < before.size()) {
    if (auto at = FirstDifference(before, after, users_end, before.size())) {
      note("byte " + std::to_string(*at) + ", after the last complete record, changed");
    }
  }
  for (std::int64_t n = 1; n <= count; ++n) {
    std::size_t start = static_cast<std::size_t>(n) * record_length;
    std::string_view old_record = before.substr(start, record_length);
    std::string_view new_record = after.substr(start, record_length);
    std::string where = "record " + std::to_string(n) + ": ";
    // The two ranges go around byte 411, which is judged on its own below; each range notes at
    // most its first difference.
    for (auto range :
         {std::pair{std::size_t{0}, kProtocol}, std::pair{kProtocol + 1, record_length}}) {
      if (auto at = FirstDifference(old_record, new_record, range.first, range.second)) {
        note(where + "byte " + std::to_string(*at) + " changed");
      }
    }
    // The old record decides, because a rewritten one already holds the new code and may no longer
    // match the selection.
    bool rewritten = n <= through && Picks(selection, DecodeUser(old_record));
    int expected = rewritten ? selection.replacement : At(old_record, kProtocol);
    if (At(new_record, kProtocol) != expected) {
      note(where + "protocol byte " + std::to_string(At(new_record, kProtocol)) + ", expected " +
           std::to_string(expected) + (rewritten ? " (picked)" : " (left alone)"));
    }
  }
  // The total also counts the differences that `note` left out of the report.
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " differences, rewritten through "
                                       << "record " << through << ":" << report.str();
}

}  // namespace veltra::testkit
