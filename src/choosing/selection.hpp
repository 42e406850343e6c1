// The operator's choices and the pass that carries them out.
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// The security-level list, the protocol list, the replacement menu and the update pass.
// Ends the run in every case.
[[noreturn]] void SelectAndUpdate(Program& program);

}  // namespace veltra
