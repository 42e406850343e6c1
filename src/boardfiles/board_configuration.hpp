// The board configuration, MAKEWILD.DAT: board name, version, the folder of the user file
// and the external protocols.
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// Finds and reads MAKEWILD.DAT into run.board_name, board_version_text, board_version,
// user_file_path, last_protocol and protocol_table entries 11-20, and closes it again. A
// file without a version, or whose user-file folder is empty, longer than its room or holds
// a byte below 20h, ends the run in ErrorTrap.
void ReadBoardConfiguration(Program& program);

}  // namespace veltra
