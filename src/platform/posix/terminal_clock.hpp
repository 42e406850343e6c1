// A monotonic clock that is cheap to read, for the frame cap and the look for signals, which
// a busy program may ask for thousands of times a second. Two forms, one chosen by the build.
#pragma once

#include <chrono>

namespace veltra::platform {

std::chrono::steady_clock::time_point CoarseNow();

}  // namespace veltra::platform
