// The board the update-pass benchmark works on, and the run state both measured loops start
// from: which levels and protocols are tagged, and the replacement.
#pragma once

#include <cstdint>
#include <filesystem>

#include "frame/program.hpp"

namespace veltra::bench {

inline constexpr std::uint16_t kRecordLength = 1024;
inline constexpr int kReplacement = 9;  // Zmodem

// Writes MAKEWILD.DAT, SECLEVEL.DAT and ALLUSERS.DAT with `records` user records into
// `folder`. The user file is written a record at a time, so that a file of a gigabyte costs
// no memory; its records repeat a seeded mix of a thousand users.
void WriteBenchBoard(const std::filesystem::path& folder, std::int64_t records);

// Reads the board in the program's current folder and tags what the benchmark changes:
// three levels and four protocols (UNKNOWN among them), Zmodem the replacement.
void PrepareRun(Program& program);

// Copies a file, replacing the target, and flushes the copy to the disk.
void CopyBoardFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace veltra::bench
