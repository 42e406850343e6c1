/*
 * Runs the directory routines against a DOS laid over a scratch folder, with a stub in its place
 * for the version numbers. The routines answer through reference parameters, so the tests preset
 * these to values such as -1 or a run of blanks that a proper answer would replace. A result of 0
 * is success and a failure is 256 plus the DOS code, except from CloseHandle, which gives the bare
 * code. Within a test the calls can build on each other, since a change of directory holds for the
 * calls after it.
 */
#include "dosfile/directory_services.hpp"

#include <gtest/gtest.h>

#include "testkit/checks/dos_folder.hpp"
#include "testkit/stub_dos.hpp"

namespace veltra {
namespace {

class DirectoryServices : public testkit::DosFolderTest {};

TEST_F(DirectoryServices, VersionIsMajorTimesHundredPlusMinor) {
  // The major number times 100 plus the minor one: 622 is version 6.22.
  for (int version : {330, 622, 500}) {
    testkit::StubDos stub(version);
    int answer = 0;
    DosVersion(stub, answer);
    EXPECT_EQ(answer, version);
  }
  platform::HostDos dos = Dos();
  int answer = 0;
  DosVersion(dos, answer);
  EXPECT_EQ(answer, 500);
}

TEST_F(DirectoryServices, CountFilesCountsEveryKindOfEntry) {
  WriteFile("board/MAKEWILD.DAT", "x");
  WriteFile("board/.makewild.bak", "x");
  WriteFile("board/SECLEVEL.DAT", "x");
  WriteFile("board/ALLUSERS.DAT/inside", "x");  // a folder named like the user file
  WriteFile("board/.hidden.dat", "x");
  platform::HostDos dos = Dos();
  // The pattern *.DAT matches MAKEWILD.DAT, SECLEVEL.DAT, the folder ALLUSERS.DAT and .hidden.dat,
  // whatever the letter case, but not the .bak file. The 19 bytes of the fourth case are an
  // 18-character path and its closing NUL, which must not spoil the match.
  struct Case {
    std::string_view specification;
    int count;
  } const cases[] = {
      {"board\\*.DAT", 4},
      {"BOARD\\ALLUSERS.DAT", 1},
      {"board/.hidden.dat", 1},
      {std::string_view("board\\SECLEVEL.DAT\0", 19), 1},
      {"board\\*.EXE", 0},
      {"NOSUCH\\*.DAT", 0},
      {"Q:\\NOSUCH\\ALLUSERS.DAT", 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that a missing folder or drive is answered with a written 0.
    int count = -1;
    CountFiles(dos, c.specification, count);
    EXPECT_EQ(count, c.count) << c.specification;
  }
}

// The user file's name as the configuration stores it, from a board kept in a drive folder.
TEST_F(DirectoryServices, CountFilesFindsADosPathOnTheHost) {
  WriteFile("drive_c/WILDCAT/allusers.dat", "x");
  WriteFile("drive_c/WILDCAT/work/notes.txt", "x");
  const char* user_file = "C:\\WILDCAT\\ALLUSERS.DAT";
  platform::HostDos configured = Dos({"VELTRA_DRIVE_C=" + Here("drive_c").string()});
  // No drive variable is set here: a current folder below drive_c is enough for C: to be found.
  // The next DOS has neither, so the same path counts 0.
  platform::HostDos from_the_board = Dos({}, "drive_c/WILDCAT/work");
  platform::HostDos elsewhere = Dos();
  int count = -1;
  CountFiles(configured, user_file, count);
  EXPECT_EQ(count, 1);
  CountFiles(from_the_board, user_file, count);
  EXPECT_EQ(count, 1);
  CountFiles(elsewhere, user_file, count);
  EXPECT_EQ(count, 0);
}

TEST_F(DirectoryServices, DirectoryOpAnswersAndChangesTheCurrentDirectory) {
  WriteFile("drive_c/WILDCAT/MAKEWILD.DAT", "x");
  platform::HostDos dos = Dos({"VELTRA_DRIVE_C=" + Here("drive_c").string()}, "drive_c");
  int drive = 0;
  int result = -1;
  // The path has to go in with some length, because an empty one makes kGetDirectory skip the
  // question.
  std::string path(67, ' ');
  DirectoryOp(dos, kGetDirectory, drive, path, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(drive, 3);
  EXPECT_EQ(path, "");

  // Drive 0 asks for the current drive, and the last call overwrote it with 3, which is C:.
  drive = 0;
  path = "WILDCAT";
  DirectoryOp(dos, kChangeDirectory, drive, path, result);
  EXPECT_EQ(result, 0);
  path = std::string(67, ' ');
  DirectoryOp(dos, kGetDirectory, drive, path, result);
  EXPECT_EQ(path, "WILDCAT");

  std::string empty;
  DirectoryOp(dos, kGetDirectory, drive, empty, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(empty, "") << "an empty path asks for nothing";

  path = "NOSUCH";
  DirectoryOp(dos, kChangeDirectory, drive, path, result);
  // 259 is 256 + 3, path not found; the 271 below is 256 + 15, invalid drive.
  EXPECT_EQ(result, 259);
  drive = 4;  // D: does not exist
  path = std::string(67, ' ');
  DirectoryOp(dos, kGetDirectory, drive, path, result);
  EXPECT_EQ(result, 271);
  EXPECT_EQ(drive, 3) << "the drive is reported even after a failure";

  // The name is relative, so the folder appears below WILDCAT, which was entered above; the failed
  // change to NOSUCH left that in force.
  path = "UPLOAD";
  DirectoryOp(dos, kMakeDirectory, drive, path, result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_directory(Here("drive_c/WILDCAT/UPLOAD")));
  DirectoryOp(dos, kRemoveDirectory, drive, path, result);
  EXPECT_EQ(result, 0);
  DirectoryOp(dos, kRemoveDirectory, drive, path, result);
  EXPECT_EQ(result, 259);
  // A function code that is not known gives 256 + 1, invalid function.
  DirectoryOp(dos, 9, drive, path, result);
  EXPECT_EQ(result, 257);
}

TEST_F(DirectoryServices, FindOnPathGivesTheDirectoryAsWrittenInPath) {
  WriteFile("here/MAKEWILD.DAT", "x");
  WriteFile("bbs/SECLEVEL.DAT", "x");
  // The first PATH entry does not exist and must be passed over. The second ends in a slash, which
  // has to come back in the answer as it was written.
  platform::HostDos dos = Dos({"PATH=" + root() + "/none:" + root() + "/bbs/"}, "here");
  std::string directory(67, ' ');
  int result = -1;
  FindOnPath(dos, "MAKEWILD.DAT", kOrdinaryFiles, directory, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(directory, "") << "found without the PATH";

  directory = std::string(67, ' ');
  FindOnPath(dos, "seclevel.dat", kOrdinaryFiles, directory, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(directory, root() + "/bbs/");

  directory = std::string(67, ' ');
  FindOnPath(dos, "ALLUSERS.DAT", kOrdinaryFiles, directory, result);
  EXPECT_EQ(result, 258);
  // When nothing is found the caller's directory stays as it was, here still 67 blanks.
  EXPECT_EQ(directory, std::string(67, ' '));
  FindOnPath(dos, "", kOrdinaryFiles, directory, result);
  EXPECT_EQ(result, 258);
}

TEST_F(DirectoryServices, CloseHandleGivesThePlainDosCode) {
  WriteFile("MAKEWILD.DAT", "x");
  platform::HostDos dos = Dos();
  std::uint16_t handle = 0;
  ASSERT_EQ(dos.Open("MAKEWILD.DAT", kReadDenyNone, handle), 0);
  int result = -1;
  CloseHandle(dos, handle, result);
  EXPECT_EQ(result, 0);
  // The handle is closed already, so DOS answers 6, invalid handle, and no 256 is added.
  CloseHandle(dos, handle, result);
  EXPECT_EQ(result, 6);
}

}  // namespace
}  // namespace veltra
