// The operator's choices and the pass that carries them out.
#pragma once

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// The security-level list, the protocol list, the replacement menu and the update pass.
// Returns how the run ended.
RunEnd SelectAndUpdate(Program& program);

}  // namespace veltra
