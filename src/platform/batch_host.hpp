// The host of a run without a terminal (batch mode and undo): nothing is shown and no key is
// ever typed, pauses take no time, and the stop signals (or the system's stop requests) end
// the run where the break policy allows, as on the console. Each host system has its own file.
#pragma once

#include <memory>

#include "platform/machine.hpp"

namespace veltra::platform {

std::unique_ptr<Host> OpenBatchHost();

}  // namespace veltra::platform
