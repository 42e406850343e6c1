// How failures of the host's file calls become the answers DOS would give.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.hpp"

namespace veltra::platform {

// The DOS error code for an errno value that DOS would refuse with an error code, or nothing
// when the errno is a fault of the device (EIO, ENXIO, ENOSPC...), which DOS reports through
// interrupt 24h instead.
std::optional<DosError> DosErrorForErrno(int error_number);

// The device error code interrupt 24h is told for an errno that DosErrorForErrno leaves out.
std::uint8_t DeviceErrorForErrno(int error_number);

// What DOS does with a device error: tells the installed handler, which fails the request
// (the answer is then kFailOnCriticalError); without one it ends the run with the platform's
// own failure, PlatformFailure 71 (drive not ready) or 72 (disk-media error).
DosError RaiseDeviceError(CriticalErrorHandler* handler, std::uint8_t device_error_code);

// Both of the above for a failed host call: the DOS code, or the device error raised.
DosError DosErrorFromErrno(CriticalErrorHandler* handler, int error_number);

}  // namespace veltra::platform
