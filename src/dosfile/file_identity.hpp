// What an open file is: a file of a disk or something else, and whether its name still
// leads to it. Each routine runs under a DeviceErrorGuard and writes a result code (see
// device_error_guard.hpp) into the caller's `result`; the answer is set only when it is 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos.hpp"

namespace veltra {

// Whether `handle` is on a file of a disk, not a device, a pipe or another special file.
void QueryDiskFile(platform::Dos& dos, std::uint16_t handle, bool& disk_file, int& result);

// Whether `name` still names the file open on `handle` (false once the file was removed,
// moved away or replaced by another under the same name).
void QueryNamesOpenFile(platform::Dos& dos, std::string_view name, std::uint16_t handle, bool& same,
                        int& result);

// What the file open on `handle` is on the host, from the handle itself.
void QueryOpenFile(platform::Dos& dos, std::uint16_t handle, platform::OpenFileFacts& facts,
                   int& result);

}  // namespace veltra
