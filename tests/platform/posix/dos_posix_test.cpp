// The DOS services over POSIX on real files: what this host adds to the contract every host
// keeps (dos_contract_test.cpp): the host's reasons, dot names as hidden, drive letters mapped
// through the environment or the nearest ancestor, the current directory kept apart.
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

// Returning from OnDeviceError, instead of throwing, lets the DOS call go on and report the
// failure to its caller.
struct RecordingHandler : CriticalErrorHandler {
  void OnDeviceError(std::uint8_t code) override { codes.push_back(code); }
  std::vector<std::uint8_t> codes;
};

using DosPosixTest = testkit::DosFolderTest;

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
  // POSIX itself lets a folder be opened for reading; DOS refuses it, and EISDIR tells this
  // refusal from the one above, which has the same DOS error.
  EXPECT_EQ(dos.Open("FOLDER", kReadDenyNone, handle), dos_error::kAccessDenied);
  EXPECT_EQ(dos.LastHostError(), EISDIR);
  ASSERT_EQ(dos.Open("LOCKED.DAT", kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(dos.LastHostError(), 0);
  dos.Close(handle);
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // A device that answers every write as a full disk does.
  ASSERT_EQ(dos.Open("\\DEV\\FULL", kReadWrite, handle), dos_error::kNone);
  // Starts at 1 so that a Write that leaves the count untouched fails the check below.
  std::size_t moved = 1;
  EXPECT_EQ(dos.Write(handle, std::string_view("x"), moved), dos_error::kNone);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(dos.LastHostError(), ENOSPC);
  dos.Close(handle);
}

// The count includes the descriptor that reads /proc/self/fd itself. Each call adds it alike, so
// only the difference between two counts means anything.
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
    // Each open overwrites the handle of the one before, so the first two can no longer be closed
    // by number; the destructor has to find them itself.
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(dos.Open("plain.dat", kReadWrite, handle), dos_error::kNone);
    EXPECT_EQ(OpenDescriptors(), before + 3);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A full disk is no error to DOS: Write returns kNone and only the count, here 0 of 6 bytes, shows
// that nothing was stored. A caller must compare the count with the length it asked for.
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
    // Mode 0x01 is write-only. On Linux a read-write open of a pipe succeeds without a reader, so
    // kReadWrite would not bring the error. A blocking open would not bring it either: it would
    // wait for a reader.
    dos.Open("MODEM", 0x01, handle);
    ADD_FAILURE() << "no failure without a critical-error handler";
  } catch (const AbruptEnd& failure) {
    EXPECT_EQ(failure.cause, AbruptEnd::Cause::kPlatformFailure);
    EXPECT_EQ(failure.number, kDiskNotReady);
  }

  RecordingHandler handler;
  dos.SetCriticalHandler(&handler);
  EXPECT_EQ(dos.CriticalHandler(), &handler);
  // The same open that threw above now returns, since a handler is set: it gets the device code
  // once, the caller gets kFailOnCriticalError, and the handle stays 0.
  EXPECT_EQ(dos.Open("MODEM", 0x01, handle), dos_error::kFailOnCriticalError);
  EXPECT_EQ(handler.codes, std::vector<std::uint8_t>{device_error::kDriveNotReady});
  EXPECT_EQ(handle, 0);
}

struct Found {
  std::string name;
  std::uint8_t attributes;
  friend bool operator==(const Found&, const Found&) = default;
};

// Runs a whole search: FindFirst fills the state, and FindNext carries on from it until an error
// ends the loop. The error of FindFirst goes out through first_error, since an empty result alone
// cannot tell a missing folder from a folder without a match.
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
  // One more call after the end, or after a FindFirst that failed, must still say there is nothing
  // more.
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
  // A folder whose name fits *.DAT, so that only the search attribute can keep it out of a result.
  fs::create_directories(Here("board/sub.dat"));
  DosPosix dos = Dos();

  // 0xF7 has every bit but the volume label's, 0x08, so hidden entries and folders come too. The
  // expected list is in name order, not in the order the entries were made.
  EXPECT_EQ(FindAll(dos, "BOARD\\*.DAT", 0xF7),
            (std::vector<Found>{{".hidden.dat", kArchive | kHidden},
                                {"locked.dat", kArchive | kReadOnly},
                                {"plain.dat", kArchive},
                                {"sub.dat", kDirectory}}));
  // With no bits asked for, the hidden file and the folder drop out, but a read-only file is still
  // found.
  EXPECT_EQ(
      FindAll(dos, "board/*.*", 0x00),
      (std::vector<Found>{
          {"locked.dat", kArchive | kReadOnly}, {"notes.txt", kArchive}, {"plain.dat", kArchive}}));
  EXPECT_EQ(FindAll(dos, "BOARD\\PLAIN.DAT", 0x00), (std::vector<Found>{{"plain.dat", kArchive}}));
  // Naming the folder exactly does not help: without the directory bit it is not found.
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

  // Started at "/", which has no WILDCAT on the way up, so the variable alone can lead to the
  // file.
  DosPosix configured({"VELTRA_DRIVE_C=" + Here("drive_c").string()}, "/");
  std::uint16_t handle = 0;
  EXPECT_EQ(configured.Open(name, kReadDenyNone, handle), dos_error::kNone);

  // No variable here: the climb goes from tools to WILDCAT to drive_c, the first folder that holds
  // a WILDCAT.
  DosPosix inferred({}, Here("drive_c/WILDCAT/tools").string());
  EXPECT_EQ(inferred.Open(name, kReadDenyNone, handle), dos_error::kNone);
  EXPECT_EQ(inferred.Open("\\WILDCAT\\allusers.dat", kReadDenyNone, handle), dos_error::kNone);

  // The start folder is above drive_c, and the climb never looks downwards, so C: does not lead to
  // the board. A full host path needs no drive, and its components still match in any case.
  DosPosix elsewhere({}, root());
  EXPECT_EQ(elsewhere.Open(name, kReadDenyNone, handle), dos_error::kPathNotFound);
  EXPECT_EQ(elsewhere.Open(Here("drive_c/wildcat/ALLUSERS.DAT").string(), kReadDenyNone, handle),
            dos_error::kNone);
}

TEST_F(DosPosixTest, NothingLiesAboveAConfiguredDriveRoot) {
  // A user-file folder in MAKEWILD.DAT such as C:\..\..\home\ must not reach a file outside
  // the drive: on DOS, ".." at the root of a drive stays at the root.
  WriteFile("drive_c/WILDCAT/ALLUSERS.DAT", "inside");
  // Lies beside drive_c, just where a ".." that climbed out of the drive would find it, so an
  // escape would open a real file.
  WriteFile("secret/ALLUSERS.DAT", "outside");
  // The root is given with "/./" at its end, so the stop at the root must not depend on the path
  // being written in its plainest form.
  DosPosix dos({"VELTRA_DRIVE_C=" + Here("drive_c/./").string()}, Here("drive_c/WILDCAT").string());
  std::uint16_t handle = 0;
  // Three ways up: from the root itself, down one folder and up two, and relative from the current
  // directory WILDCAT. Held at the root, each becomes C:\secret\ALLUSERS.DAT, which does not
  // exist.
  for (const char* name :
       {"C:\\..\\secret\\ALLUSERS.DAT", "C:\\WILDCAT\\..\\..\\secret\\ALLUSERS.DAT",
        "..\\..\\secret\\ALLUSERS.DAT"}) {
    EXPECT_NE(dos.Open(name, 2, handle), dos_error::kNone) << name;
  }
  EXPECT_EQ(dos.Open("C:\\..\\WILDCAT\\..\\WILDCAT\\ALLUSERS.DAT", kReadDenyNone, handle),
            dos_error::kNone);
  // Six characters, the length of "inside"; the other file would give "outsid".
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

  // SelectDrive and CurrentDrive count from 0, so C is 2. CurrentDirectory counts from 1 and takes
  // 0 for the current drive, so C is 3 there.
  EXPECT_EQ(dos.CurrentDrive(), 2);
  std::string path;
  ASSERT_EQ(dos.CurrentDirectory(0, path), dos_error::kNone);
  EXPECT_EQ(path, "BBS");
  ASSERT_EQ(dos.ChangeDirectory("files"), dos_error::kNone);
  ASSERT_EQ(dos.CurrentDirectory(3, path), dos_error::kNone);
  // The path has no drive or leading backslash, and shows the folder as the disk spells it, not as
  // "files" was typed.
  EXPECT_EQ(path, "BBS\\Files");
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("LIST.TXT", kReadDenyNone, handle), dos_error::kNone);
  // The current directory belongs to the DosPosix object; moving the process would change what
  // relative host paths mean elsewhere in the program.
  EXPECT_EQ(fs::current_path().string(), process_directory);

  EXPECT_EQ(dos.ChangeDirectory("NOSUCH"), dos_error::kPathNotFound);
  // Both 5 here and 4 in SelectDrive below mean E, which has no folder set.
  EXPECT_EQ(dos.CurrentDirectory(5, path), dos_error::kInvalidDrive);
  EXPECT_EQ(dos.SelectDrive(4), dos_error::kInvalidDrive);
  ASSERT_EQ(dos.SelectDrive(3), dos_error::kNone);
  EXPECT_EQ(dos.CurrentDrive(), 3);
  ASSERT_EQ(dos.CurrentDirectory(0, path), dos_error::kNone);
  // At the root of a drive the path is empty; the slash at the end of D's setting must not show up
  // in it.
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace veltra::platform
