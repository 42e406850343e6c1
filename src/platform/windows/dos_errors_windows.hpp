// How failures of the Win32 file calls become the answers DOS would give.
#pragma once

#include "platform/windows/win32_windows.hpp"

#include <optional>

#include "platform/dos.hpp"

namespace veltra::platform {

// The DOS error code for a Win32 error that DOS would refuse with an error code, or nothing
// when it is a fault of the device, which DOS reports through interrupt 24h instead. Win32
// errors 1-89 are the DOS codes themselves; 19-31 are the device errors among them.
std::optional<DosError> DosErrorForWin32(DWORD error);

// The device error code interrupt 24h is told for a Win32 error that DosErrorForWin32 leaves
// out: 19-31 less 19, as DOS numbers them; drive-not-ready for a missing medium or device,
// general failure for the rest.
std::uint8_t DeviceErrorForWin32(DWORD error);

// Both: the DOS code, or the device error raised (see RaiseDeviceError).
DosError DosErrorFromWin32(CriticalErrorHandler* handler, DWORD error);

}  // namespace veltra::platform
