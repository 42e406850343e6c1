#include "testkit/boards/scratch_folder.hpp"

#include <unistd.h>

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace veltra::testkit {

TemporaryFolder::TemporaryFolder(FolderPlace place) {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  std::error_code ignored;
  if (place == FolderPlace::kMemoryIfPossible &&
      std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) {
    base = "/dev/shm";
  }
  // A fresh name each try: creating the folder fails when the name is taken, so two tests
  // never share one (the same guarantee as mkdtemp, which not every C library has).
  std::random_device random;
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "veltra-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % kLetters.size()];
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) {
      path_ = base / name;
      return;
    }
    if (error) throw std::system_error(error, "cannot make a scratch folder in " + base.string());
  }
  throw std::runtime_error("cannot find a free scratch-folder name in " + base.string());
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace veltra::testkit
