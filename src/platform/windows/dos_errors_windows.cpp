/*
 * Sorts Win32 errors into two kinds: those answered with a DOS error code and those raised as
 * device errors. DosErrorFromWin32 asks for a code first and goes to the critical error handler
 * only when there is none.
 */
#include "platform/windows/dos_errors_windows.hpp"

#include "platform/dos_errors.hpp"

namespace veltra::platform {

namespace {

constexpr DWORD kFirstDeviceError = ERROR_WRITE_PROTECT;  // 19: device error 0
constexpr DWORD kLastDeviceError = ERROR_GEN_FAILURE;     // 31: device error 12
constexpr DWORD kLastDosError = 89;

}  // namespace

std::optional<DosError> DosErrorForWin32(DWORD error) {
  // This test must precede the next, whose range includes it: 21 is left out here and becomes
  // device error 21 - 19 = 2, while 5 passes through as DOS code 5.
  if (error >= kFirstDeviceError && error <= kLastDeviceError) return std::nullopt;
  if (error >= 1 && error <= kLastDosError) return static_cast<DosError>(error);
  switch (error) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return dos_error::kPathNotFound;
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_BUSY:
      return dos_error::kAccessDenied;
    case ERROR_NEGATIVE_SEEK:
      return dos_error::kInvalidFunction;
    default:
      // Zero lands here too and would be raised as a general failure, so callers pass only the
      // error of a call that failed.
      return std::nullopt;
  }
}

std::uint8_t DeviceErrorForWin32(DWORD error) {
  if (error >= kFirstDeviceError && error <= kLastDeviceError) {
    return static_cast<std::uint8_t>(error - kFirstDeviceError);
  }
  switch (error) {
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NOT_CONNECTED:
      return device_error::kDriveNotReady;
    default:
      return device_error::kGeneralFailure;
  }
}

DosError DosErrorFromWin32(CriticalErrorHandler* handler, DWORD error) {
  if (auto code = DosErrorForWin32(error)) return *code;
  return RaiseDeviceError(handler, DeviceErrorForWin32(error));
}

}  // namespace veltra::platform
