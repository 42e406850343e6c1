// The batch host on POSIX: the stop signals come through the signal channel, read at most
// once a millisecond however often the program looks.
#include <chrono>
#include <ctime>
#include <optional>

#include "platform/batch_host.hpp"
#include "platform/failure.hpp"
#include "platform/terminal_signals.hpp"

namespace veltra::platform {

namespace {

constexpr auto kStopCheckInterval = std::chrono::milliseconds(1);

double LocalSecondsSinceMidnight() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  return parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec;
}

class BatchHost : public Host {
 public:
  BatchHost() : now_(LocalSecondsSinceMidnight()) {}

  double SecondsSinceMidnight() override { return now_; }

  // No key ever comes: a timed wait passes at once, a wait without limit is a fault.
  void PumpInput(Machine& machine, double timeout_seconds) override {
    TakeSignals();
    if (machine.break_policy() == BreakPolicy::kEndRun) RaisePendingStop();
    if (timeout_seconds < 0) throw PlatformFailure{kIllegalFunctionCall};
    now_ += timeout_seconds;
  }

  void Present(const Machine&, bool) override {}
  void Sound(int, double) override {}
  bool ColourDisplay() override { return false; }

  void CheckStop() override {
    Clock::time_point now = Clock::now();
    if (!pending_stop_ && now - last_stop_check_ < kStopCheckInterval) return;
    last_stop_check_ = now;
    TakeSignals();
    RaisePendingStop();
  }

 private:
  using Clock = std::chrono::steady_clock;

  void TakeSignals() {
    while (std::optional<int> signal_number = signals_.Next()) {
      if (IsSuspendSignal(*signal_number)) {
        signals_.StopProcess(*signal_number);
      } else if (IsStopSignal(*signal_number) && !pending_stop_) {
        pending_stop_ = signal_number;
      }
    }
  }

  void RaisePendingStop() {
    if (!pending_stop_) return;
    int signal_number = *pending_stop_;
    pending_stop_.reset();
    throw Interrupted{signal_number};
  }

  SignalChannel signals_;
  std::optional<int> pending_stop_;
  double now_;
  Clock::time_point last_stop_check_{};
};

}  // namespace

std::unique_ptr<Host> OpenBatchHost() {
  return std::make_unique<BatchHost>();
}

}  // namespace veltra::platform
