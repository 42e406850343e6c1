// A scratch folder for the file routines' tests, with a DOS over POSIX whose current
// directory it is.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_builder.hpp"
#include "platform/host_dos.hpp"
#include "scratch_folder.hpp"

namespace veltra {

// The two open modes the program uses.
inline constexpr std::uint8_t kOpenReadDenyNone = 0x40;
inline constexpr std::uint8_t kOpenReadWrite = 0x02;

class DosFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path Here(const std::string& name) const { return folder_.path() / name; }
  std::string root() const { return folder_.path().string(); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(Here(name).parent_path());
    std::ofstream(Here(name), std::ios::binary) << bytes;
  }
  // Without write permission for anyone; the DOS layer honours that even for root.
  // (On Windows the file gets the read-only attribute.)
  void MakeReadOnly(const std::string& name) const {
    using std::filesystem::perms;
    std::filesystem::permissions(Here(name),
                                 perms::owner_read | perms::group_read | perms::others_read);
  }

  // A DOS whose current directory is the folder (or a folder below it).
  platform::HostDos Dos(std::vector<std::string> environment = {},
                        const std::string& below = "") const {
    return platform::HostDos(std::move(environment), below.empty() ? root() : Here(below).string());
  }

 private:
  testing::TemporaryFolder folder_;
};

}  // namespace veltra
