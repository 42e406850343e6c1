// A scratch folder with the host's DOS services started in it, for the tests of the DOS layer
// and of the file routines on top of it. Files are opened with the record layer's modes
// (kReadDenyNone, kReadWrite).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boardfiles/record_access.hpp"
#include "platform/host_dos.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra::testkit {

class DosFolder {
 public:
  std::filesystem::path Here(const std::string& name) const { return folder_.path() / name; }
  std::string root() const { return folder_.path().string(); }

  // Writes a file below the folder, making the folders on its way.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(Here(name).parent_path());
    std::ofstream(Here(name), std::ios::binary) << bytes;
  }
  // Without write permission for anyone: read-only as DOS means it, which the DOS layer
  // honours even for root. (On Windows the file gets the read-only attribute.)
  void MakeReadOnly(const std::string& name) const {
    using std::filesystem::perms;
    std::filesystem::permissions(Here(name),
                                 perms::owner_read | perms::group_read | perms::others_read);
  }

  // DOS services whose current directory is the folder (or a folder below it).
  platform::HostDos Dos(std::vector<std::string> environment = {},
                        const std::string& below = "") const {
    return platform::HostDos(std::move(environment), below.empty() ? root() : Here(below).string());
  }

 private:
  TemporaryFolder folder_;
};

// The same as a GoogleTest fixture.
class DosFolderTest : public ::testing::Test, public DosFolder {};

}  // namespace veltra::testkit
