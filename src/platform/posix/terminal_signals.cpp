#include "platform/posix/terminal_signals.hpp"

#include <algorithm>
#include <array>
#include <csignal>

namespace veltra::platform {

namespace {

// The asynchronous signals whose default action ends the process. Faults of the program
// itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are not among them: they cannot wait for
// a safe point.
constexpr std::array kStopSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGXFSZ};
constexpr std::array kSuspendSignals = {SIGTSTP, SIGTTIN, SIGTTOU};
// A continue after a stop, and a resize: both repaint the screen.
constexpr std::array kRepaintSignals = {SIGCONT, SIGWINCH};

constexpr auto kChannelSignals = [] {
  std::array<int, kStopSignals.size() + kSuspendSignals.size() + kRepaintSignals.size()> all{};
  auto end = std::copy(kStopSignals.begin(), kStopSignals.end(), all.begin());
  end = std::copy(kSuspendSignals.begin(), kSuspendSignals.end(), end);
  std::copy(kRepaintSignals.begin(), kRepaintSignals.end(), end);
  return all;
}();

template <std::size_t N>
bool Among(const std::array<int, N>& signals, int signal_number) {
  return std::find(signals.begin(), signals.end(), signal_number) != signals.end();
}

}  // namespace

std::span<const int> ChannelSignals() {
  return kChannelSignals;
}

bool IsStopSignal(int signal_number) {
  return Among(kStopSignals, signal_number);
}

bool IsSuspendSignal(int signal_number) {
  return Among(kSuspendSignals, signal_number);
}

}  // namespace veltra::platform
