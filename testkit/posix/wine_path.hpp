// The path a program under Wine sees for a file of the host: Wine maps drive Z: to the host's
// root, so /srv/bbs/ALLUSERS.DAT is Z:\srv\bbs\ALLUSERS.DAT.
#pragma once

#include <filesystem>
#include <string>

namespace veltra::testkit {

inline std::string WindowsPath(const std::filesystem::path& host_path) {
  std::string path = "Z:" + host_path.string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace veltra::testkit
