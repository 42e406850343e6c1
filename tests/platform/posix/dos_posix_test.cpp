#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/failure.hpp"
#include "platform/posix/dos_posix.hpp"
#include "testkit/checks/dos_folder.hpp"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

struct RecordingHandler : CriticalErrorHandler {
  void OnDeviceError(std::uint8_t code) override { codes.push_back(code); }
  std::vector<std::uint8_t> codes;
};

using DosPosixTest = testkit::DosFolderTest;

TEST_F(DosPosixTest, HandlesReadWriteAndSeekWithSixtyFourBitOffsets) {
  WriteFile("allusers.dat", "0123456789");
  DosPosix dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadWrite, handle), dos_error::kNone);
  EXPECT_EQ(handle, 5);  // 0-4 are the standard devices

  std::int64_t position = -1;
  ASSERT_EQ(dos.Seek(handle, -3, SeekMethod::kFromEnd, position), dos_error::kNone);
  EXPECT_EQ(position, 7);
  std::string buffer(8, '.');
  std::size_t moved = 0;
  ASSERT_EQ(dos.Read(handle, buffer, moved), dos_error::kNone);
  EXPECT_EQ(moved, 3u);
  EXPECT_EQ(buffer, "789.....");

  const std::int64_t far = 5'000'000'000;  // past every 32-bit offset
  ASSERT_EQ(dos.Seek(handle, far, SeekMethod::kFromStart, position), dos_error::kNone);
  ASSERT_EQ(dos.Write(handle, std::string_view("Z"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 1u);
  ASSERT_EQ(dos.Seek(handle, 0, SeekMethod::kFromEnd, position), dos_error::kNone);
  EXPECT_EQ(position, far + 1);
  EXPECT_EQ(dos.Commit(handle), dos_error::kNone);

  EXPECT_EQ(dos.Close(handle), dos_error::kNone);
  EXPECT_EQ(dos.Close(handle), dos_error::kInvalidHandle);
  EXPECT_EQ(dos.Read(handle, buffer, moved), dos_error::kInvalidHandle);
}

// A positioned transfer is the move and the transfer in one: the position ends after the
// bytes moved, a read past the end moves nothing, and a closed handle is refused.
TEST_F(DosPosixTest, PositionedTransfersMoveAndTransferAsOne) {
  WriteFile("allusers.dat", "0123456789");
  DosPosix dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("ALLUSERS.DAT", kReadWrite, handle), dos_error::kNone);
  std::string buffer(4, '.');
  std::size_t moved = 0;
  ASSERT_EQ(dos.ReadAt(handle, 8, buffer, moved), dos_error::kNone);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(buffer, "89..");
  std::int64_t position = -1;
  ASSERT_EQ(dos.Seek(handle, 0, SeekMethod::kFromCurrent, position), dos_error::kNone);
  EXPECT_EQ(position, 10);
  ASSERT_EQ(dos.ReadAt(handle, 40, buffer, moved), dos_error::kNone);
  EXPECT_EQ(moved, 0u);
  ASSERT_EQ(dos.WriteAt(handle, 3, std::string_view("ab"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 2u);
  ASSERT_EQ(dos.Read(handle, buffer, moved), dos_error::kNone);  // on from where the write ended
  EXPECT_EQ(buffer.substr(0, moved), "5678");
  const std::int64_t far = 5'000'000'000;
  ASSERT_EQ(dos.WriteAt(handle, far, std::string_view("Z"), moved), dos_error::kNone);
  ASSERT_EQ(dos.Seek(handle, 0, SeekMethod::kFromEnd, position), dos_error::kNone);
  EXPECT_EQ(position, far + 1);
  EXPECT_EQ(dos.Close(handle), dos_error::kNone);
  EXPECT_EQ(dos.ReadAt(handle, 1, buffer, moved), dos_error::kInvalidHandle);
  EXPECT_EQ(dos.WriteAt(handle, 1, std::string_view("x"), moved), dos_error::kInvalidHandle);
}

TEST_F(DosPosixTest, OpenRefusesWithTheCodesDosGives) {
  WriteFile("plain.dat", "x");
  WriteFile("locked.dat", "x");
  MakeReadOnly("locked.dat");
  fs::create_directories(Here("folder"));
  DosPosix dos = Dos();
  struct Case {
    const char* name;
    std::uint8_t mode;
    DosError error;
  } const cases[] = {
      {"PLAIN.DAT", kReadDenyNone, dos_error::kNone},
      {"PLAIN.DAT", 0x42, dos_error::kNone},
      {"PLAIN.DAT", 0x82, dos_error::kNone},  // not inherited: no meaning here
      {"PLAIN.DAT", 0x03, dos_error::kInvalidAccessMode},
      {"PLAIN.DAT", 0x0A, dos_error::kInvalidAccessMode},
      {"PLAIN.DAT", 0x70, dos_error::kInvalidAccessMode},
      {"LOCKED.DAT", kReadDenyNone, dos_error::kNone},
      {"LOCKED.DAT", kReadWrite, dos_error::kAccessDenied},
      {"LOCKED.DAT", 0x01, dos_error::kAccessDenied},
      {"FOLDER", kReadDenyNone, dos_error::kAccessDenied},
      {"MISSING.DAT", kReadDenyNone, dos_error::kFileNotFound},
      {"NOSUCH\\PLAIN.DAT", kReadDenyNone, dos_error::kPathNotFound},
      {"PLAIN.DAT\\X", kReadDenyNone, dos_error::kPathNotFound},
      {"", kReadDenyNone, dos_error::kFileNotFound},
  };
  for (const Case& c : cases) {
    std::uint16_t handle = 0;
    EXPECT_EQ(dos.Open(c.name, c.mode, handle), c.error) << c.name << " mode " << int{c.mode};
    if (handle != 0) dos.Close(handle);
  }
}

// DOS says only "access denied" or gives a short count; the host's reason stays for the
// summary, and a later request that succeeds leaves none behind.
TEST_F(DosPosixTest, ARefusedOpenAndAFullDiskKeepTheHostsReason) {
  WriteFile("locked.dat", "x");
  MakeReadOnly("locked.dat");
  fs::create_directories(Here("folder"));
  DosPosix dos = Dos();
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("LOCKED.DAT", kReadWrite, handle), dos_error::kAccessDenied);
  EXPECT_EQ(dos.LastHostError(), EACCES);
  EXPECT_EQ(dos.Open("FOLDER", kReadDenyNone, handle), dos_error::kAccessDenied);
  EXPECT_EQ(dos.LastHostError(), EISDIR);
  ASSERT_EQ(dos.Open("LOCKED.DAT", kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(dos.LastHostError(), 0);
  dos.Close(handle);
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // A device that answers every write as a full disk does.
  ASSERT_EQ(dos.Open("\\DEV\\FULL", kReadWrite, handle), dos_error::kNone);
  std::size_t moved = 1;
  EXPECT_EQ(dos.Write(handle, std::string_view("x"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(dos.LastHostError(), ENOSPC);
  dos.Close(handle);
}

TEST_F(DosPosixTest, TransferAgainstTheHandlesAccessIsRefused) {
  WriteFile("plain.dat", "abc");
  DosPosix dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("plain.dat", kReadDenyNone, handle), dos_error::kNone);
  std::size_t moved = 0;
  EXPECT_EQ(dos.Write(handle, std::string_view("x"), moved), dos_error::kAccessDenied);
}

TEST_F(DosPosixTest, HandlesRunOutAndAreReusedLowestFirst) {
  WriteFile("plain.dat", "x");
  DosPosix dos = Dos();
  std::vector<std::uint16_t> handles;
  std::uint16_t handle = 0;
  while (dos.Open("plain.dat", kReadDenyNone, handle) == dos_error::kNone)
    handles.push_back(handle);
  EXPECT_EQ(dos.Open("plain.dat", kReadDenyNone, handle), dos_error::kTooManyOpenFiles);
  ASSERT_GT(handles.size(), 100u);
  ASSERT_EQ(dos.Close(handles[3]), dos_error::kNone);
  ASSERT_EQ(dos.Open("plain.dat", kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(handle, handles[3]);
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(DosPosixTest, DestructionClosesEveryHandleLeftOpen) {
  WriteFile("plain.dat", "x");
  std::size_t before = OpenDescriptors();
  {
    DosPosix dos = Dos();
    std::uint16_t handle = 0;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(dos.Open("plain.dat", kReadWrite, handle), dos_error::kNone);
    EXPECT_EQ(OpenDescriptors(), before + 3);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DosPosixTest, FullDiskWriteSucceedsWithAShortCount) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  DosPosix dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("/dev/full", kReadWrite, handle), dos_error::kNone);
  std::size_t moved = 99;
  EXPECT_EQ(dos.Write(handle, std::string_view("record"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 0u);
}

// A pipe without a reader cannot be opened for writing (ENXIO): a device that is not ready.
TEST_F(DosPosixTest, DeviceErrorsGoToTheCriticalHandlerOrEndTheRun) {
  ASSERT_EQ(::mkfifo(Here("modem").c_str(), 0666), 0);
  DosPosix dos = Dos();
  std::uint16_t handle = 0;
  try {
    dos.Open("MODEM", 0x01, handle);
    ADD_FAILURE() << "no failure without a critical-error handler";
  } catch (const AbruptEnd& failure) {
    EXPECT_EQ(failure.cause, AbruptEnd::Cause::kPlatformFailure);
    EXPECT_EQ(failure.number, kDiskNotReady);
  }

  RecordingHandler handler;
  dos.SetCriticalHandler(&handler);
  EXPECT_EQ(dos.CriticalHandler(), &handler);
  EXPECT_EQ(dos.Open("MODEM", 0x01, handle), dos_error::kFailOnCriticalError);
  EXPECT_EQ(handler.codes, std::vector<std::uint8_t>{device_error::kDriveNotReady});
  EXPECT_EQ(handle, 0);
}

struct Found {
  std::string name;
  std::uint8_t attributes;
  friend bool operator==(const Found&, const Found&) = default;
};

std::vector<Found> FindAll(Dos& dos, std::string_view spec, std::uint8_t attributes,
                           DosError* first_error = nullptr) {
  std::vector<Found> found;
  FindState state;
  DosError error = dos.FindFirst(spec, attributes, state);
  if (first_error) *first_error = error;
  while (error == dos_error::kNone) {
    found.push_back({state.found_name, state.found_attributes});
    error = dos.FindNext(state);
  }
  EXPECT_EQ(dos.FindNext(state), dos_error::kNoMoreFiles);
  return found;
}

TEST_F(DosPosixTest, FindFollowsTheSearchAttribute) {
  using namespace attribute;
  WriteFile("board/plain.dat", "x");
  WriteFile("board/.hidden.dat", "x");
  WriteFile("board/locked.dat", "x");
  MakeReadOnly("board/locked.dat");
  WriteFile("board/notes.txt", "x");
  fs::create_directories(Here("board/sub.dat"));
  DosPosix dos = Dos();

  EXPECT_EQ(FindAll(dos, "BOARD\\*.DAT", 0xF7),
            (std::vector<Found>{{".hidden.dat", kArchive | kHidden},
                                {"locked.dat", kArchive | kReadOnly},
                                {"plain.dat", kArchive},
                                {"sub.dat", kDirectory}}));
  EXPECT_EQ(
      FindAll(dos, "board/*.*", 0x00),
      (std::vector<Found>{
          {"locked.dat", kArchive | kReadOnly}, {"notes.txt", kArchive}, {"plain.dat", kArchive}}));
  EXPECT_EQ(FindAll(dos, "BOARD\\PLAIN.DAT", 0x00), (std::vector<Found>{{"plain.dat", kArchive}}));
  EXPECT_TRUE(FindAll(dos, "BOARD\\SUB.DAT", 0x00).empty());

  DosError error = dos_error::kNone;
  FindAll(dos, "BOARD\\*.EXE", 0xF7, &error);
  EXPECT_EQ(error, dos_error::kFileNotFound);
  FindAll(dos, "NOSUCH\\*.*", 0xF7, &error);
  EXPECT_EQ(error, dos_error::kPathNotFound);
}

TEST_F(DosPosixTest, DriveLettersMapThroughTheEnvironmentOrTheNearestAncestor) {
  WriteFile("drive_c/WILDCAT/allusers.dat", "board");
  fs::create_directories(Here("drive_c/WILDCAT/tools"));
  const char* name = "C:\\WILDCAT\\ALLUSERS.DAT";

  DosPosix configured({"VELTRA_DRIVE_C=" + Here("drive_c").string()}, "/");
  std::uint16_t handle = 0;
  EXPECT_EQ(configured.Open(name, kReadDenyNone, handle), dos_error::kNone);

  DosPosix inferred({}, Here("drive_c/WILDCAT/tools").string());
  EXPECT_EQ(inferred.Open(name, kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(inferred.Open("\\WILDCAT\\allusers.dat", kReadDenyNone, handle), dos_error::kNone);

  DosPosix elsewhere({}, root());
  EXPECT_EQ(elsewhere.Open(name, kReadDenyNone, handle), dos_error::kPathNotFound);
  EXPECT_EQ(elsewhere.Open(Here("drive_c/wildcat/ALLUSERS.DAT").string(), kReadDenyNone, handle),
            dos_error::kNone);
}

TEST_F(DosPosixTest, NothingLiesAboveAConfiguredDriveRoot) {
  // A user-file folder in MAKEWILD.DAT such as C:\..\..\home\ must not reach a file outside
  // the drive: on DOS, ".." at the root of a drive stays at the root.
  WriteFile("drive_c/WILDCAT/ALLUSERS.DAT", "inside");
  WriteFile("secret/ALLUSERS.DAT", "outside");
  DosPosix dos({"VELTRA_DRIVE_C=" + Here("drive_c/./").string()}, Here("drive_c/WILDCAT").string());
  std::uint16_t handle = 0;
  for (const char* name :
       {"C:\\..\\secret\\ALLUSERS.DAT", "C:\\WILDCAT\\..\\..\\secret\\ALLUSERS.DAT",
        "..\\..\\secret\\ALLUSERS.DAT"}) {
    EXPECT_NE(dos.Open(name, 2, handle), dos_error::kNone) << name;
  }
  EXPECT_EQ(dos.Open("C:\\..\\WILDCAT\\..\\WILDCAT\\ALLUSERS.DAT", kReadDenyNone, handle),
            dos_error::kNone);
  std::string text(6, ' ');
  std::size_t got = 0;
  ASSERT_EQ(dos.Read(handle, text, got), dos_error::kNone);
  EXPECT_EQ(text, "inside");
}

TEST_F(DosPosixTest, CurrentDriveAndDirectoryChangeWithoutMovingTheProcess) {
  fs::create_directories(Here("drive_c/BBS/Files"));
  fs::create_directories(Here("drive_d"));
  WriteFile("drive_c/BBS/Files/list.txt", "x");
  std::string process_directory = fs::current_path().string();
  DosPosix dos({"VELTRA_DRIVE_C=" + Here("drive_c").string(),
                "VELTRA_DRIVE_D=" + Here("drive_d").string() + "/"},
               Here("drive_c/BBS").string());

  EXPECT_EQ(dos.CurrentDrive(), 2);
  std::string path;
  ASSERT_EQ(dos.CurrentDirectory(0, path), dos_error::kNone);
  EXPECT_EQ(path, "BBS");
  ASSERT_EQ(dos.ChangeDirectory("files"), dos_error::kNone);
  ASSERT_EQ(dos.CurrentDirectory(3, path), dos_error::kNone);
  EXPECT_EQ(path, "BBS\\Files");
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("LIST.TXT", kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(fs::current_path().string(), process_directory);

  EXPECT_EQ(dos.ChangeDirectory("NOSUCH"), dos_error::kPathNotFound);
  EXPECT_EQ(dos.CurrentDirectory(5, path), dos_error::kInvalidDrive);
  EXPECT_EQ(dos.SelectDrive(4), dos_error::kInvalidDrive);
  ASSERT_EQ(dos.SelectDrive(3), dos_error::kNone);
  EXPECT_EQ(dos.CurrentDrive(), 3);
  ASSERT_EQ(dos.CurrentDirectory(0, path), dos_error::kNone);
  EXPECT_EQ(path, "");
}

TEST_F(DosPosixTest, DirectoriesAreMadeAndRemovedOnce) {
  DosPosix dos = Dos();
  ASSERT_EQ(dos.MakeDirectory("Upload"), dos_error::kNone);
  EXPECT_TRUE(fs::is_directory(Here("Upload")));
  EXPECT_EQ(dos.MakeDirectory("UPLOAD"), dos_error::kAccessDenied);
  EXPECT_EQ(dos.MakeDirectory("NOSUCH\\NEW"), dos_error::kPathNotFound);
  WriteFile("Upload/file.zip", "x");
  EXPECT_EQ(dos.RemoveDirectory("UPLOAD"), dos_error::kAccessDenied);
  fs::remove(Here("Upload/file.zip"));
  ASSERT_EQ(dos.ChangeDirectory("UPLOAD"), dos_error::kNone);
  EXPECT_EQ(dos.RemoveDirectory(Here("Upload").string()), dos_error::kRemoveCurrentDirectory);
  ASSERT_EQ(dos.ChangeDirectory(".."), dos_error::kNone);
  EXPECT_EQ(dos.RemoveDirectory("UPLOAD"), dos_error::kNone);
  EXPECT_EQ(dos.RemoveDirectory("UPLOAD"), dos_error::kPathNotFound);
}

TEST_F(DosPosixTest, ReportsVersionFiveAndTheEnvironmentGiven) {
  DosPosix dos = Dos({"PATH=/bin", "COMSPEC=C:\\COMMAND.COM"});
  std::uint8_t major = 0;
  std::uint8_t minor = 9;
  dos.Version(major, minor);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(dos.Environment(), (std::vector<std::string>{"PATH=/bin", "COMSPEC=C:\\COMMAND.COM"}));
  EXPECT_FALSE(DosPosix().Environment().empty());
}

}  // namespace
}  // namespace veltra::platform
