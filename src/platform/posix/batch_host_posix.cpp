// The batch host on POSIX: the stop signals come through the signal channel; a broken pipe
// is not one of them.
#include <csignal>
#include <ctime>

#include "platform/batch_host.hpp"
#include "platform/batch_host_base.hpp"
#include "platform/posix/terminal_signals.hpp"

namespace veltra::platform {

namespace {

double LocalSecondsSinceMidnight() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  return parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec;
}

class BatchHost : public BatchHostBase {
 public:
  BatchHost() : BatchHostBase(LocalSecondsSinceMidnight()) {}

  void DropStops() override {
    BatchHostBase::DropStops();
    signals_.DiscardWhenClosed();
  }

 protected:
  std::optional<int> TakeStop() override {
    std::optional<int> stop;
    while (std::optional<int> signal_number = signals_.Next()) {
      // A reader of the output that went away is no reason to leave the board half done: the
      // write fails instead, and the run says so at its end.
      if (*signal_number == SIGPIPE) continue;
      if (IsSuspendSignal(*signal_number)) {
        signals_.StopProcess(*signal_number);
      } else if (IsStopSignal(*signal_number) && !stop) {
        stop = signal_number;
      }
    }
    return stop;
  }

 private:
  // Ignored, so that a broken pipe still pending when the channel goes (and unblocks it)
  // ends nothing; put back as it was when the host goes.
  struct IgnoredBrokenPipe {
    struct sigaction saved {};
    IgnoredBrokenPipe() {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGPIPE, &ignore, &saved);
    }
    ~IgnoredBrokenPipe() { ::sigaction(SIGPIPE, &saved, nullptr); }
    IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
    IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;
  } ignored_broken_pipe_;
  SignalChannel signals_;
};

}  // namespace

std::unique_ptr<Host> OpenBatchHost() {
  return std::make_unique<BatchHost>();
}

}  // namespace veltra::platform
