// The board the update-pass benchmark works on, and the run state every measured loop starts
// from: which levels and protocols are tagged, and the replacement.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.hpp"

namespace veltra::bench {

inline constexpr std::uint16_t kRecordLength = 1024;
inline constexpr int kReplacement = 9;  // Zmodem

// What the pass decides per record, worked out before the loop: which stored protocol codes
// are tagged, and the tagged level names.
struct Decisions {
  std::array<bool, 256> code_tagged{};
  std::set<std::string, std::less<>> levels;

  // Whether the pass rewrites this user record.
  bool Picks(const char* record) const;
};

// The decisions of the run state PrepareRun makes on the board in `folder`.
Decisions DecisionsOf(const std::filesystem::path& folder);

// Writes MAKEWILD.DAT, SECLEVEL.DAT and ALLUSERS.DAT with `records` user records into
// `folder`, of which `picked_percent` in a hundred, spread evenly, are records the pass
// rewrites. The records are taken from a seeded mix of a thousand sample users (picked ones
// from those the pass rewrites, the others from the rest, deleted and nameless records among
// them), and the file is written a record at a time, so that a gigabyte costs no memory.
// `sparse` leaves every record not picked a hole of zeros (a record not in use) and puts the
// picked ones of every hundred together: a file of ten million records then takes the room
// of its picked ones only.
void WriteBenchBoard(const std::filesystem::path& folder, std::int64_t records, int picked_percent,
                     bool sparse = false);

// Reads the board in the program's current folder and tags what the benchmark changes:
// three levels and four protocols (UNKNOWN among them), Zmodem the replacement.
void PrepareRun(Program& program);

// The same selection as the batch words of a command line: three --levels by number, four
// --protocols by name and --to by the menu's letter, for the board in `folder`.
std::vector<std::string> BatchWords(const std::filesystem::path& folder);

// Copies a file, replacing the target, and flushes the copy to the disk.
void CopyBoardFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The length-prefixed text at `at` of a record, empty when its length is 0 or above `room`.
std::string_view Field(const char* record, std::size_t at, std::size_t room);

}  // namespace veltra::bench
