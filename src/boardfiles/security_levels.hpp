// The security levels, SECLEVEL.DAT: one 592-byte record per level, with its name and number.
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// Finds and reads SECLEVEL.DAT into run.level_list and last_level: at most 100 lines of
// "( )-" and the level's name, in ascending order of the level numbers, and closes it again.
void ReadSecurityLevels(Program& program);

}  // namespace veltra
