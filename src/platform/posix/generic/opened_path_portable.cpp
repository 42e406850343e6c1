// Where the descriptor cannot be asked for its path: the path the file was opened by,
// resolved, as long as it still leads to the open file.
#include "platform/posix/opened_path.hpp"

namespace veltra::platform {

std::string OpenedFilePath(int fd, const std::string& opened_as) {
  return RealPathIfOpenFile(fd, opened_as);
}

}  // namespace veltra::platform
