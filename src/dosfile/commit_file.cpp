/*
 * Runs the commit under its own guard, turning a device error into a result code.
 */
#include "dosfile/commit_file.hpp"

#include "dosfile/device_error_guard.hpp"

namespace veltra {

void CommitFile(platform::Dos& dos, std::uint16_t handle, int& result) {
  DeviceErrorGuard guard(dos);
  result = guard.ResultOf(dos.Commit(handle));
}

}  // namespace veltra
