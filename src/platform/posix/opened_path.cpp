#include "platform/posix/opened_path.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace veltra::platform {

std::string RealPathIfOpenFile(int fd, const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return {};
  struct stat named {};
  struct stat opened {};
  if (::stat(real.get(), &named) != 0 || ::fstat(fd, &opened) != 0) return {};
  // The name may have been given to another file since the open.
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return {};
  return real.get();
}

}  // namespace veltra::platform
