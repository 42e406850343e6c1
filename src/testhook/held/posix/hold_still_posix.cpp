// Held on POSIX: the program stops itself with SIGSTOP, which its parent, the test, sees with
// waitpid(WUNTRACED); the test acts on the stopped program (signals sent meanwhile wait for
// it) and lets it go on with SIGCONT, or kills it.
#include <sched.h>
#include <signal.h>

#include <chrono>

#include "platform/posix/terminal_clock.hpp"
#include "testhook/held/hold_still.hpp"

namespace veltra {

namespace {

// The terminal host looks for signals at most once a millisecond of the coarse clock, the
// batch host once a millisecond of the steady clock.
constexpr std::chrono::milliseconds kStopClocksMoved{2};

}  // namespace

void HoldStill(Program&, std::string_view, std::int64_t) {
  const auto coarse = platform::CoarseNow();
  const auto steady = std::chrono::steady_clock::now();
  ::raise(SIGSTOP);
  while (platform::CoarseNow() - coarse < kStopClocksMoved ||
         std::chrono::steady_clock::now() - steady < kStopClocksMoved) {
    ::sched_yield();
  }
}

}  // namespace veltra
