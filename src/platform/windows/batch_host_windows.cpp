// The batch host on Windows: Ctrl-C, Ctrl-Break and the console closing come through the
// console's stop events.
#include "platform/batch_host.hpp"
#include "platform/batch_host_base.hpp"
#include "platform/windows/console_stops_windows.hpp"

namespace veltra::platform {

namespace {

double LocalSecondsSinceMidnight() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond;
}

class BatchHost : public BatchHostBase {
 public:
  BatchHost() : BatchHostBase(LocalSecondsSinceMidnight()) {}

 protected:
  std::optional<int> TakeStop() override { return stops_.Take(); }

 private:
  ConsoleStops stops_;
};

}  // namespace

std::unique_ptr<Host> OpenBatchHost() {
  return std::make_unique<BatchHost>();
}

}  // namespace veltra::platform
