// The two pick lists in which the operator tags what the run changes: first the security
// levels, then the protocols. Leaving a list with nothing tagged ends the run unchanged.
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// SPACE on level entry e (0 to last_level): its mark, selection.level_tagged and
// selection.levels_tagged.
void ToggleLevel(Program& program, int e);
// Tags entries of run.level_list (mark, selection.level_tagged, selection.levels_tagged); false
// when the operator left it with none tagged and the run ends unchanged.
bool RunLevelList(Program& program);
// Tags entries 0..run.last_protocol of run.protocol_table; false when none is tagged.
bool RunProtocolList(Program& program);

}  // namespace veltra
