// Held on POSIX: the program stops itself with SIGSTOP, which its parent, the test, sees with
// waitpid(WUNTRACED); the test acts on the stopped program (signals sent meanwhile wait for
// it) and lets it go on with SIGCONT, or kills it.
#include <sched.h>
#include <signal.h>

#include <chrono>

#include "platform/stop_clocks.hpp"
#include "testhook/held/hold_still.hpp"

namespace veltra {

namespace {

// The terminal host looks for signals at most once a millisecond of the coarse clock, the
// batch host once a millisecond of the steady clock.
constexpr std::chrono::milliseconds kStopClocksMoved{2};

}  // namespace

void HoldStill(Program&, std::string_view, std::int64_t) {
  const platform::StopClocks held = platform::ReadStopClocks();
  ::raise(SIGSTOP);
  while (!platform::StopClocksMovedOn(held, kStopClocksMoved)) ::sched_yield();
}

}  // namespace veltra
