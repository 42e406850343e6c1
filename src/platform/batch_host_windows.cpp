// The batch host on Windows: Ctrl-C, Ctrl-Break and the console closing come through the
// console's stop events, looked at once a clock tick while the pass runs.
#include <optional>

#include "platform/batch_host.hpp"
#include "platform/console_stops_windows.hpp"
#include "platform/failure.hpp"

namespace veltra::platform {

namespace {

double LocalSecondsSinceMidnight() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond;
}

class BatchHost : public Host {
 public:
  BatchHost() : now_(LocalSecondsSinceMidnight()) {}

  double SecondsSinceMidnight() override { return now_; }

  // No key ever comes: a timed wait passes at once, a wait without limit is a fault.
  void PumpInput(Machine& machine, double timeout_seconds) override {
    TakeStops();
    if (machine.break_policy() == BreakPolicy::kEndRun) RaisePendingStop();
    if (timeout_seconds < 0) throw PlatformFailure{kIllegalFunctionCall};
    now_ += timeout_seconds;
  }

  void Present(const Machine&, bool) override {}
  void Sound(int, double) override {}
  bool ColourDisplay() override { return false; }

  void CheckStop() override {
    ULONGLONG now = ::GetTickCount64();
    if (!pending_stop_ && now == last_stop_check_) return;
    last_stop_check_ = now;
    TakeStops();
    RaisePendingStop();
  }

 private:
  void TakeStops() {
    if (auto stop = stops_.Take()) {
      if (!pending_stop_) pending_stop_ = *stop;
    }
  }

  void RaisePendingStop() {
    if (!pending_stop_) return;
    int signal_number = *pending_stop_;
    pending_stop_.reset();
    throw Interrupted{signal_number};
  }

  ConsoleStops stops_;
  std::optional<int> pending_stop_;
  double now_;
  ULONGLONG last_stop_check_ = 0;
};

}  // namespace

std::unique_ptr<Host> OpenBatchHost() {
  return std::make_unique<BatchHost>();
}

}  // namespace veltra::platform
