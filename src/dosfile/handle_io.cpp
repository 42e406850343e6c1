/*
 * Opens, closes, measures and transfers through DOS handles, turning refusals and device errors
 * into result codes. Outputs such as the handle, length and count change only once the request
 * behind them has succeeded.
 */
#include "dosfile/handle_io.hpp"

#include <algorithm>

#include "dosfile/device_error_guard.hpp"

namespace veltra {

std::string_view WithoutNul(std::string_view name) {
  return name.substr(0, name.find('\0'));
}

void OpenFile(platform::Dos& dos, int function_code, std::string_view name, std::uint8_t mode,
              int /*attribute*/, std::uint16_t& handle, int& result) {
  DeviceErrorGuard guard(dos);
  name = WithoutNul(name);
  // An empty name makes this a close of handle, whatever the function code says.
  if (name.empty()) {
    result = guard.ResultOf(dos.Close(handle));
    return;
  }
  if (function_code == kOpenExisting) {
    std::uint16_t opened = 0;
    int outcome = guard.ResultOf(dos.Open(name, mode, opened));
    if (outcome != 0) {
      result = outcome;
      return;
    }
    handle = opened;
  }
  result = 0;
}

void FileLength(platform::Dos& dos, std::uint16_t handle, std::int64_t& length, int& result) {
  DeviceErrorGuard guard(dos);
  std::int64_t end = 0;
  result = guard.ResultOf(dos.Seek(handle, 0, platform::SeekMethod::kFromEnd, end));
  if (result != 0) return;
  length = end;
  // The measuring seek left the position at the end, so it is put back to the start. If that
  // fails, length is already set although result is not 0.
  std::int64_t start = 0;
  result = guard.ResultOf(dos.Seek(handle, 0, platform::SeekMethod::kFromStart, start));
}

void TransferBlock(platform::Dos& dos, std::uint16_t handle, int function_code, std::int64_t offset,
                   std::span<char> buffer, std::size_t& count, int& result) {
  DeviceErrorGuard guard(dos);
  TransferBlock(guard, dos, handle, function_code, offset, buffer, count, result);
}

void TransferBlock(DeviceErrorGuard& guard, platform::Dos& dos, std::uint16_t handle,
                   int function_code, std::int64_t offset, std::span<char> buffer,
                   std::size_t& count, int& result) {
  // The caller may use one guard for many blocks; a device error kept from an earlier one would
  // fail this block too.
  guard.ClearRecorded();
  if (function_code != kTransferRead && function_code != kTransferWrite) {
    result = guard.ResultOf(platform::dos_error::kInvalidFunction);
    return;
  }
  // count is the wanted size on entry and the moved size on success: 100 with a 64-byte buffer
  // asks for 64.
  std::span<char> block = buffer.first(std::min(count, buffer.size()));
  std::size_t transferred = 0;
  bool writing = function_code == kTransferWrite;
  // Offset 0 selects the calls that take no offset.
  platform::DosError error =
      offset == 0
          ? (writing ? dos.Write(handle, block, transferred) : dos.Read(handle, block, transferred))
          : (writing ? dos.WriteAt(handle, offset, block, transferred)
                     : dos.ReadAt(handle, offset, block, transferred));
  result = guard.ResultOf(error);
  if (result == 0) count = transferred;
}

}  // namespace veltra
