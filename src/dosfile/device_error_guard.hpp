// The program's own critical-error handler, hooked for the length of each file routine so
// that a device error (drive not ready, faulty disk) fails the DOS request instead of ending
// the run, and the routine can report it in its result code.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace veltra {

// Result codes of the file routines: 0 success, kDosRefused + n when DOS refused a request
// with error n (258 file not found), 0-12 the device error recorded during a request that
// DOS nevertheless reported as successful.
inline constexpr int kDosRefused = 256;

// The result code of a request DOS refused with `error`.
constexpr int RefusedResult(platform::DosError error) {
  return kDosRefused + (error & 0xFF);
}

class DeviceErrorGuard : public platform::CriticalErrorHandler {
 public:
  // Installs the guard on the DOS, keeping the handler that was in force.
  explicit DeviceErrorGuard(platform::Dos& dos);
  // Puts the kept handler back.
  ~DeviceErrorGuard() override;
  DeviceErrorGuard(const DeviceErrorGuard&) = delete;
  DeviceErrorGuard& operator=(const DeviceErrorGuard&) = delete;

  // Called by DOS during a request: keeps the code; DOS then fails the request.
  void OnDeviceError(std::uint8_t device_error_code) override;

  // The result code of a request that DOS answered with `error`.
  int ResultOf(platform::DosError error) const;
  // Forgets a recorded device error, before a request whose failure only moves a search on.
  void ClearRecorded() { recorded_ = 0; }

 private:
  platform::Dos& dos_;
  platform::CriticalErrorHandler* previous_;
  std::uint8_t recorded_ = 0;
};

}  // namespace veltra
