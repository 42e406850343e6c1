// What the test build, held still at a record, asks of the host it runs on, without knowing
// which host that is: the clocks by which the hosts look for stops, and whether a stop request
// waits to be taken. One file per system gives them.
#pragma once

#include <chrono>

namespace veltra::platform {

// The interactive host's cheap clock (the terminal's coarse clock, the console's tick count)
// and the batch host's steady clock, read together.
struct StopClocks {
  std::chrono::steady_clock::time_point interactive;
  std::chrono::steady_clock::time_point steady;
};

StopClocks ReadStopClocks();

// Whether both clocks have moved on by at least `span` since `since`: a host that looks for
// stops at most once per step of its clock then looks at its next chance, not a step later.
bool StopClocksMovedOn(const StopClocks& since, std::chrono::milliseconds span);

// Whether a stop request has come to this process and waits to be taken, seen without taking
// it. Where stops are signals (POSIX), one sent to a process held still waits until the
// process goes on, and this is false.
bool StopRequestWaiting();

}  // namespace veltra::platform
