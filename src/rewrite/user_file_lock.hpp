// One VELTRA at a time on a user file: a run that may write it holds, from the check of the
// file before the lists to its end, a lock that only VELTRA takes (the user file itself is
// never locked: the board's own software keeps working on it).
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// Takes the lock on run.user_file_path (checked to be there) unless this is a dry run. When
// another VELTRA holds it, or it cannot be taken, the run ends in ErrorTrap, naming the other
// process, before anything is written.
void HoldUserFile(Program& program);

}  // namespace veltra
