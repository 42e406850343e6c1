/*
 * Turns a host errno into a DOS answer in two steps: a table gives the errors DOS returns as plain
 * codes, and whatever the table leaves out becomes a device error for the critical-error handler,
 * or an exception without one.
 */
#include "platform/dos_errors.hpp"

#include <cerrno>

#include "platform/failure.hpp"

namespace veltra::platform {

std::optional<DosError> DosErrorForErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return dos_error::kAccessDenied;
    case EBADF:
      return dos_error::kInvalidHandle;
    case EINVAL:
      return dos_error::kInvalidFunction;
    default:
      // ENOSPC lands here, for example: it becomes device error 12, then 83 with a handler or
      // PlatformFailure 72 without.
      return std::nullopt;
  }
}

std::uint8_t DeviceErrorForErrno(int error_number) {
  switch (error_number) {
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
      return device_error::kDriveNotReady;
    default:
      return device_error::kGeneralFailure;
  }
}

DosError RaiseDeviceError(CriticalErrorHandler* handler, std::uint8_t device_error_code) {
  if (handler == nullptr) {
    throw PlatformFailure(device_error_code == device_error::kDriveNotReady ? kDiskNotReady
                                                                            : kDiskMediaError);
  }
  handler->OnDeviceError(device_error_code);
  // The handler returns nothing, so it cannot ask for a retry.
  return dos_error::kFailOnCriticalError;
}

// Call only after a failure: 0 is not in the table and would raise a device error.
DosError DosErrorFromErrno(CriticalErrorHandler* handler, int error_number) {
  if (auto code = DosErrorForErrno(error_number)) return *code;
  return RaiseDeviceError(handler, DeviceErrorForErrno(error_number));
}

}  // namespace veltra::platform
