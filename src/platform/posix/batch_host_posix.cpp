// The batch host on POSIX: the stop signals come through the signal channel.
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

 protected:
  std::optional<int> TakeStop() override {
    std::optional<int> stop;
    while (std::optional<int> signal_number = signals_.Next()) {
      if (IsSuspendSignal(*signal_number)) {
        signals_.StopProcess(*signal_number);
      } else if (IsStopSignal(*signal_number) && !stop) {
        stop = signal_number;
      }
    }
    return stop;
  }

 private:
  SignalChannel signals_;
};

}  // namespace

std::unique_ptr<Host> OpenBatchHost() {
  return std::make_unique<BatchHost>();
}

}  // namespace veltra::platform
