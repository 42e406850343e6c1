// The DOS services over Win32 on real files: what Windows adds to the contract every host keeps
// (dos_contract_test.cpp): sharing between handles, attribute bits of its own, drive letters,
// PATH split on ';'.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "dosfile/device_error_guard.hpp"
#include "dosfile/directory_services.hpp"
#include "dosfile/handle_io.hpp"
#include "platform/dos_names.hpp"
#include "platform/failure.hpp"
#include "platform/windows/dos_errors_windows.hpp"
#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/win32_windows.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/dos_folder.hpp"

namespace veltra {
namespace {

class DosWindowsTest : public testkit::DosFolderTest {
 protected:
  int OpenResult(platform::Dos& dos, std::string_view name, std::uint8_t mode) {
    std::uint16_t handle = 0;
    int result = -1;
    OpenFile(dos, kOpenExisting, name, mode, 0, handle, result);
    if (handle != 0) CloseHandle(dos, handle, result);
    return result;
  }
  // Another program's handle on a file of the folder, sharing with others only `sharing`.
  platform::OwnedHandle HoldOpen(const std::string& name, DWORD sharing) const {
    return platform::OwnedHandle(::CreateFileW(Here(name).wstring().c_str(),
                                               GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
};

TEST_F(DosWindowsTest, FileErrorsGiveTheDosCodes) {
  WriteFile("ALLUSERS.DAT", "x");
  WriteFile("LOCKED.DAT", "x");
  MakeReadOnly("LOCKED.DAT");
  WriteFile("HELD.DAT", "x");
  WriteFile("READERS.DAT", "x");
  platform::OwnedHandle held = HoldOpen("HELD.DAT", 0);
  platform::OwnedHandle read_only_sharing = HoldOpen("READERS.DAT", FILE_SHARE_READ);
  ASSERT_TRUE(held && read_only_sharing);
  platform::HostDos dos = Dos();
  struct Case {
    const char* name;
    std::uint8_t mode;
    int result;
  } const cases[] = {
      {"allusers.dat", kReadWrite, 0},
      {"MISSING.DAT", kReadDenyNone, 258},
      {"GONE\\ALLUSERS.DAT", kReadWrite, 259},
      {"LOCKED.DAT", kReadWrite, 261},
      {"LOCKED.DAT", kReadDenyNone, 0},
      {"HELD.DAT", kReadDenyNone, RefusedResult(32)},  // sharing violation
      {"HELD.DAT", kReadWrite, RefusedResult(32)},
      {"READERS.DAT", kReadDenyNone, 0},               // the holder lets others read
      {"READERS.DAT", kReadWrite, RefusedResult(32)},  // but not write
  };
  for (const Case& c : cases) EXPECT_EQ(OpenResult(dos, c.name, c.mode), c.result) << c.name;
}

// DOS says only "access denied"; the system's reason stays for the summary, and an open that
// succeeds leaves none behind.
TEST_F(DosWindowsTest, ARefusedOpenKeepsTheSystemsReason) {
  WriteFile("LOCKED.DAT", "x");
  MakeReadOnly("LOCKED.DAT");
  WriteFile("HELD.DAT", "x");
  platform::OwnedHandle held = HoldOpen("HELD.DAT", 0);
  ASSERT_TRUE(held);
  platform::HostDos dos = Dos();
  EXPECT_EQ(OpenResult(dos, "LOCKED.DAT", kReadWrite), 261);
  EXPECT_EQ(dos.LastHostError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenResult(dos, "HELD.DAT", kReadWrite), RefusedResult(32));
  EXPECT_EQ(dos.LastHostError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(OpenResult(dos, "LOCKED.DAT", kReadDenyNone), 0);
  EXPECT_EQ(dos.LastHostError(), 0);
}

TEST_F(DosWindowsTest, Win32ErrorsMapToDosCodesOrDeviceErrors) {
  struct Case {
    DWORD win32;
    std::optional<platform::DosError> dos;
    std::uint8_t device;
  } const cases[] = {
      {ERROR_FILE_NOT_FOUND, 2, 0},
      {ERROR_PATH_NOT_FOUND, 3, 0},
      {ERROR_ACCESS_DENIED, 5, 0},
      {ERROR_SHARING_VIOLATION, 32, 0},
      {ERROR_LOCK_VIOLATION, 33, 0},
      {ERROR_INVALID_NAME, 3, 0},
      {ERROR_ALREADY_EXISTS, 5, 0},
      {ERROR_WRITE_PROTECT, std::nullopt, platform::device_error::kWriteProtected},
      {ERROR_NOT_READY, std::nullopt, platform::device_error::kDriveNotReady},
      {ERROR_CRC, std::nullopt, platform::device_error::kCrcError},
      {ERROR_GEN_FAILURE, std::nullopt, platform::device_error::kGeneralFailure},
      {ERROR_NO_MEDIA_IN_DRIVE, std::nullopt, platform::device_error::kDriveNotReady},
      {ERROR_IO_DEVICE, std::nullopt, platform::device_error::kGeneralFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DosErrorForWin32(c.win32), c.dos) << c.win32;
    if (!c.dos) {
      EXPECT_EQ(platform::DeviceErrorForWin32(c.win32), c.device) << c.win32;
    }
  }
}

TEST_F(DosWindowsTest, DeviceErrorsGoToTheCriticalHandlerOrEndTheRun) {
  struct Recorder : platform::CriticalErrorHandler {
    std::optional<std::uint8_t> told;
    void OnDeviceError(std::uint8_t code) override { told = code; }
  } recorder;
  EXPECT_EQ(platform::DosErrorFromWin32(&recorder, ERROR_NOT_READY),
            platform::dos_error::kFailOnCriticalError);
  EXPECT_EQ(recorder.told, platform::device_error::kDriveNotReady);
  try {
    platform::DosErrorFromWin32(nullptr, ERROR_NOT_READY);
    ADD_FAILURE() << "a device error without a handler must end the run";
  } catch (const platform::AbruptEnd& failure) {
    EXPECT_EQ(failure.cause, platform::AbruptEnd::Cause::kPlatformFailure);
    EXPECT_EQ(failure.number, platform::kDiskNotReady);
  }
}

TEST_F(DosWindowsTest, FindGivesTheRealAttributeBits) {
  WriteFile("board/PLAIN.DAT", "x");
  WriteFile("board/SECRET.DAT", "x");
  WriteFile("board/LOCKED.DAT", "x");
  WriteFile("board/SUB/inside", "x");
  ::SetFileAttributesW(Here("board/SECRET.DAT").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
  MakeReadOnly("board/LOCKED.DAT");
  platform::HostDos dos = Dos();
  std::map<std::string, std::uint8_t> found;
  platform::FindState state;
  constexpr std::uint8_t kAll =
      platform::attribute::kHidden | platform::attribute::kSystem | platform::attribute::kDirectory;
  for (auto error = dos.FindFirst("BOARD\\*.*", kAll, state); error == 0;
       error = dos.FindNext(state)) {
    found[state.found_name] = state.found_attributes;
  }
  EXPECT_EQ(found.size(), 4u);
  EXPECT_TRUE(found["SECRET.DAT"] & platform::attribute::kHidden);
  EXPECT_TRUE(found["LOCKED.DAT"] & platform::attribute::kReadOnly);
  EXPECT_TRUE(found["SUB"] & platform::attribute::kDirectory);
  EXPECT_FALSE(found["PLAIN.DAT"] &
               (platform::attribute::kHidden | platform::attribute::kReadOnly));
  // Without the hidden bit in the search, the hidden file stays out.
  std::set<std::string> plain;
  for (auto error = dos.FindFirst("BOARD\\*.DAT", 0, state); error == 0;
       error = dos.FindNext(state)) {
    plain.insert(state.found_name);
  }
  EXPECT_EQ(plain, (std::set<std::string>{"LOCKED.DAT", "PLAIN.DAT"}));
}

TEST_F(DosWindowsTest, DrivesAndCurrentDirectoriesAreTheRealOnes) {
  WriteFile("board/SUB/FILE.DAT", "x");
  platform::HostDos dos = Dos({}, "board");
  std::string folder = Here("board").string();
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
  EXPECT_EQ(dos.CurrentDrive(), letter - 'A');
  std::string path;
  ASSERT_EQ(dos.CurrentDirectory(0, path), 0);
  EXPECT_TRUE(platform::SameDosName(path, folder.substr(3))) << path;
  ASSERT_EQ(dos.ChangeDirectory("SUB"), 0);
  EXPECT_EQ(OpenResult(dos, "FILE.DAT", kReadDenyNone), 0);
  EXPECT_EQ(OpenResult(dos, std::string(1, letter) + ":FILE.DAT", kReadDenyNone), 0);
  EXPECT_EQ(OpenResult(dos, "..\\SUB\\FILE.DAT", kReadDenyNone), 0);
  EXPECT_EQ(dos.ChangeDirectory("NOWHERE"), platform::dos_error::kPathNotFound);
  EXPECT_EQ(dos.SelectDrive(letter - 'A'), 0);
  // A drive letter Windows does not have.
  EXPECT_EQ(dos.SelectDrive('Q' - 'A'), platform::dos_error::kInvalidDrive);
}

TEST_F(DosWindowsTest, PathIsSplitOnSemicolonsWithDriveLetters) {
  WriteFile("bin2/MAKEWILD.DAT", "x");
  std::string bin2 = Here("bin2").string();
  platform::HostDos dos = Dos({"PATH=" + Here("none").string() + ";;" + bin2 + ";"}, "");
  std::string directory;
  int result = -1;
  FindOnPath(dos, "MAKEWILD.DAT", 0, directory, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(directory, bin2);
}

// The pass asks again and again whether the user file's name leads to the open file: the
// answer found once is not given again for a name that now leads elsewhere.
TEST_F(DosWindowsTest, ANameLeadsToTheOpenFileOnlyWhileItsPathDoes) {
  WriteFile("ALLUSERS.DAT", "records");
  WriteFile("USERS\\ALLUSERS.DAT", "records");
  platform::HostDos dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadWrite, handle), 0);
  const auto names_it = [&](std::string_view name) {
    bool same = false;
    EXPECT_EQ(dos.NamesOpenFile(name, handle, same), 0) << name;
    return same;
  };
  EXPECT_TRUE(names_it("ALLUSERS.DAT"));
  EXPECT_TRUE(names_it("allusers.dat"));
  EXPECT_FALSE(names_it("USERS\\ALLUSERS.DAT"));
  EXPECT_TRUE(names_it("USERS\\..\\ALLUSERS.DAT"));
  // The same name, from another current directory, is another file.
  ASSERT_EQ(dos.ChangeDirectory("USERS"), 0);
  EXPECT_FALSE(names_it("ALLUSERS.DAT"));
  EXPECT_TRUE(names_it("..\\ALLUSERS.DAT"));
  ASSERT_EQ(dos.ChangeDirectory(".."), 0);
  EXPECT_TRUE(names_it("ALLUSERS.DAT"));
  // The handle's number, freed and given to another file, is that file's.
  ASSERT_EQ(dos.Close(handle), 0);
  std::uint16_t reused = 0;
  ASSERT_EQ(dos.Open("USERS\\ALLUSERS.DAT", kReadWrite, reused), 0);
  ASSERT_EQ(reused, handle);
  EXPECT_FALSE(names_it("ALLUSERS.DAT"));
  EXPECT_TRUE(names_it("USERS\\ALLUSERS.DAT"));
  ASSERT_EQ(dos.Close(handle), 0);
  bool same = true;
  EXPECT_EQ(dos.NamesOpenFile("ALLUSERS.DAT", handle, same), platform::dos_error::kInvalidHandle);
}

// The user file is open without sharing deletion: no Windows program can move it away, delete
// it or move another over it while the pass holds it. Its folder is another matter (under Wine
// a folder holding an open file may be renamed), so the name is still checked: a folder put in
// its place holds another file under the name.
TEST_F(DosWindowsTest, TheOpenUserFileStaysButItsFolderMayMove) {
  WriteFile("BOARD\\ALLUSERS.DAT", "records");
  WriteFile("BOARD\\NEW.DAT", "other records");
  platform::HostDos dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("BOARD\\ALLUSERS.DAT", kReadWrite, handle), 0);
  const auto names_it = [&] {
    bool same = false;
    EXPECT_EQ(dos.NamesOpenFile("BOARD\\ALLUSERS.DAT", handle, same), 0);
    return same;
  };
  ASSERT_TRUE(names_it());
  const std::wstring user_file = Here("BOARD\\ALLUSERS.DAT").wstring();
  EXPECT_FALSE(::MoveFileExW(Here("BOARD\\NEW.DAT").wstring().c_str(), user_file.c_str(),
                             MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(::MoveFileExW(user_file.c_str(), Here("BOARD\\AWAY.DAT").wstring().c_str(), 0));
  EXPECT_FALSE(::DeleteFileW(user_file.c_str()));
  EXPECT_TRUE(names_it());
  EXPECT_EQ(testkit::ReadFileBytes(Here("BOARD\\ALLUSERS.DAT")), "records");
  if (::MoveFileExW(Here("BOARD").wstring().c_str(), Here("OLD").wstring().c_str(), 0)) {
    EXPECT_FALSE(names_it());  // no file has the name now
    WriteFile("BOARD\\ALLUSERS.DAT", "records");
    EXPECT_FALSE(names_it());
  }
  ASSERT_EQ(dos.Close(handle), 0);
}

}  // namespace
}  // namespace veltra
