// What an open handle is on, as the DOS services over POSIX tell it: a regular file or not, and
// whether a name still leads to that very file after the board's other programs had their way
// with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/posix/dos_posix.hpp"
#include "testkit/checks/dos_folder.hpp"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder with the DOS services over POSIX started in it.
struct Scratch : testkit::DosFolder {
  static std::string Lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
  std::uint16_t OpenHere(const std::string& name, std::uint8_t mode = kReadWrite) {
    std::uint16_t handle = 0;
    EXPECT_EQ(dos.Open(name, mode, handle), dos_error::kNone) << name;
    return handle;
  }

  DosPosix dos = Dos();
};

TEST(DosPosixIdentity, OnlyAFileOfTheDiskIsADiskFile) {
  Scratch t;
  auto& dos = t.dos;
  t.WriteFile("ALLUSERS.DAT", "records");
  fs::create_symlink("/dev/null", t.Here("NULL.DAT"));
  fs::create_symlink("ALLUSERS.DAT", t.Here("LINKED.DAT"));
  ASSERT_EQ(::mkfifo(t.Here("FIFO.DAT").c_str(), 0600), 0);
  const struct {
    const char* name;
    bool disk_file;
  } cases[] = {
      {"ALLUSERS.DAT", true},
      {"LINKED.DAT", true},  // a link to a file is the file
      {"NULL.DAT", false},
      {"FIFO.DAT", false},
  };
  for (const auto& c : cases) {
    std::uint16_t handle = t.OpenHere(c.name, kReadDenyNone);
    bool disk_file = !c.disk_file;
    EXPECT_EQ(dos.IsDiskFile(handle, disk_file), dos_error::kNone) << c.name;
    EXPECT_EQ(disk_file, c.disk_file) << c.name;
    dos.Close(handle);
  }
  bool disk_file = false;
  EXPECT_EQ(dos.IsDiskFile(99, disk_file), dos_error::kInvalidHandle);
}

TEST(DosPosixIdentity, ANameLeadsToTheOpenFileUntilTheFileIsRemovedMovedOrReplaced) {
  const struct {
    const char* what;
    std::function<void(const Scratch&)> change;
    bool same;
    const char* name = "ALLUSERS.DAT";
  } cases[] = {
      {"left alone", [](const auto&) {}, true},
      {"written by another program",
       [](const auto& t) {
         std::fstream(t.Here("ALLUSERS.DAT"), std::ios::in | std::ios::out) << "XY";
       },
       true},
      {"linked under a second name too",
       [](const auto& t) { fs::create_hard_link(t.Here("ALLUSERS.DAT"), t.Here("COPY.DAT")); },
       true},
      // How many tools save a file: a new copy renamed over the old one.
      {"replaced by a rename",
       [](const auto& t) {
         t.WriteFile("NEW.DAT", "records");
         fs::rename(t.Here("NEW.DAT"), t.Here("ALLUSERS.DAT"));
       },
       false},
      {"replaced while a second name keeps the old file",
       [](const auto& t) {
         fs::create_hard_link(t.Here("ALLUSERS.DAT"), t.Here("KEPT.DAT"));
         t.WriteFile("NEW.DAT", "records");
         fs::rename(t.Here("NEW.DAT"), t.Here("ALLUSERS.DAT"));
       },
       false},
      {"removed", [](const auto& t) { fs::remove(t.Here("ALLUSERS.DAT")); }, false},
      {"moved away", [](const auto& t) { fs::rename(t.Here("ALLUSERS.DAT"), t.Here("OLD.DAT")); },
       false},
      {"its folder moved away", [](const auto& t) { fs::rename(t.Here("users"), t.Here("gone")); },
       false, "USERS\\ALLUSERS.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch t;
    fs::create_directories(t.Here("users"));
    t.WriteFile("ALLUSERS.DAT", "records");
    t.WriteFile("users/ALLUSERS.DAT", "records");
    std::uint16_t handle = t.OpenHere(c.name);
    c.change(t);
    bool same = !c.same;
    EXPECT_EQ(t.dos.NamesOpenFile(c.name, handle, same), dos_error::kNone);
    EXPECT_EQ(same, c.same);
    // DOS names ignore case: the name in another case is the same name.
    same = !c.same;
    EXPECT_EQ(t.dos.NamesOpenFile(t.Lower(c.name), handle, same), dos_error::kNone);
    EXPECT_EQ(same, c.same);
    t.dos.Close(handle);
  }
  Scratch t;
  bool same = true;
  EXPECT_EQ(t.dos.NamesOpenFile("ALLUSERS.DAT", 99, same), dos_error::kInvalidHandle);
}

}  // namespace
}  // namespace veltra::platform
