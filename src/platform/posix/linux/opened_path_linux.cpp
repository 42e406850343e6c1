// On Linux the descriptor names its file: /proc/self/fd holds the path the kernel keeps for
// it, however the file was reached.
#include <unistd.h>

#include <array>
#include <string>

#include "platform/posix/opened_path.hpp"

namespace veltra::platform {

std::string OpenedFilePath(int fd, const std::string& opened_as) {
  std::array<char, 4096> target{};
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
    // The kernel's path is checked like any other: a removed file's ends in " (deleted)".
    std::string found = RealPathIfOpenFile(fd, std::string(target.data(), length));
    if (!found.empty()) return found;
  }
  // No /proc mounted: the path the file was opened by, resolved.
  return RealPathIfOpenFile(fd, opened_as);
}

}  // namespace veltra::platform
