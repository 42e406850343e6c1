// The DOS attributes a host file shows.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace veltra::platform {

// Read-only: nobody may write the file. The permission bits decide even for root, who could
// write anyway, so that a file made read-only behaves as on DOS whoever runs the program.
bool IsReadOnlyOnHost(const std::string& host_path, const struct stat& info);

// Directory, read-only as above, hidden for a name beginning with a dot, system for anything
// that is neither a file nor a directory (devices, pipes, sockets), archive for files.
std::uint8_t HostAttributes(const std::string& host_path, std::string_view name,
                            const struct stat& info);

}  // namespace veltra::platform
