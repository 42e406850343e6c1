/*
 * Takes over the critical-error handler for its lifetime; nested guards must end in reverse order
 * to restore the first handler.
 */
#include "dosfile/device_error_guard.hpp"

namespace veltra {

DeviceErrorGuard::DeviceErrorGuard(platform::Dos& dos)
    : dos_(dos), previous_(dos.CriticalHandler()) {
  dos_.SetCriticalHandler(this);
}

DeviceErrorGuard::~DeviceErrorGuard() {
  dos_.SetCriticalHandler(previous_);
}

void DeviceErrorGuard::OnDeviceError(std::uint8_t device_error_code) {
  recorded_ = device_error_code;
}

int DeviceErrorGuard::ResultOf(platform::DosError error) const {
  // A refusal takes precedence over a recorded device code.
  if (error != platform::dos_error::kNone) return RefusedResult(error);
  return recorded_;
}

}  // namespace veltra
