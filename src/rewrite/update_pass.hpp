// The pass over the user records: every user whose security level and current protocol are
// both tagged gets the replacement protocol, one record rewritten at a time.
#pragma once

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// Runs the pass with the progress display, reports how many records were updated and ends
// the run. Needs run.replacement_index and the tags of both lists.
RunEnd RunUpdatePass(Program& program);

}  // namespace veltra
