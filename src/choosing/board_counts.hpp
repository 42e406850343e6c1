// How many users each security level and each protocol of the board has, counted as the
// update pass examines the user records, for a listing of what the board offers.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/program.hpp"

namespace veltra {

struct BoardCounts {
  // By list position: the users whose level name is that line's name, byte for byte.
  std::array<std::int64_t, kLevelSlots> level_users{};
  // By protocol_table entry, as the pass reads the codes: entry 0 counts the codes above 20
  // and those of unassigned external slots.
  std::array<std::int64_t, kProtocolEntries> protocol_users{};
};

// Reads the user file, opened for reading only, and counts the users the pass would examine
// (status 0, a user name and a level name). Needs the board files read; file errors end the
// run in ReportFileError. Writes nothing.
BoardCounts CountBoardUsers(Program& program);

}  // namespace veltra
