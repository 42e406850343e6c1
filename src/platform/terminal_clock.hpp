// A monotonic clock that is cheap to read, for the frame cap and the look for signals, which
// the update pass reaches once per record. Two forms, one chosen by the build.
#pragma once

#include <chrono>

namespace veltra::platform {

std::chrono::steady_clock::time_point CoarseNow();

}  // namespace veltra::platform
