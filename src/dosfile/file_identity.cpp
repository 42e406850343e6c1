/*
 * Asks DOS about an open handle, each time under a guard and into a local answer. The answer is
 * handed over only for result code 0, so the caller's variable also keeps its value when DOS
 * reports success but a device error was recorded.
 */
#include "dosfile/file_identity.hpp"

#include "dosfile/device_error_guard.hpp"

namespace veltra {

void QueryDiskFile(platform::Dos& dos, std::uint16_t handle, bool& disk_file, int& result) {
  DeviceErrorGuard guard(dos);
  bool answer = false;
  result = guard.ResultOf(dos.IsDiskFile(handle, answer));
  if (result == 0) disk_file = answer;
}

void QueryNamesOpenFile(platform::Dos& dos, std::string_view name, std::uint16_t handle, bool& same,
                        int& result) {
  DeviceErrorGuard guard(dos);
  bool answer = false;
  result = guard.ResultOf(dos.NamesOpenFile(name, handle, answer));
  if (result == 0) same = answer;
}

void QueryOpenFile(platform::Dos& dos, std::uint16_t handle, platform::OpenFileFacts& facts,
                   int& result) {
  DeviceErrorGuard guard(dos);
  platform::OpenFileFacts answer;
  result = guard.ResultOf(dos.DescribeOpenFile(handle, answer));
  if (result == 0) facts = std::move(answer);
}

}  // namespace veltra
