/*
 * Checks how a DOS name becomes a host path. ParseDosName splits the text into drive, root flags
 * and components; WalkComponents follows components from a root through real folders;
 * InferDriveRoot finds a root for them by climbing from a start folder. The last two run on small
 * trees built in a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/dos_paths.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create folders, so the parents are made first.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

TEST(DosPaths, ParsesDrivesRootsAndBothSeparators) {
  DosName dos = ParseDosName("c:\\WILDCAT/./ALLUSERS.DAT");
  EXPECT_EQ(dos.drive, 'C');
  EXPECT_TRUE(dos.from_root);
  EXPECT_FALSE(dos.host_absolute);
  EXPECT_EQ(dos.components, (std::vector<std::string>{"WILDCAT", "ALLUSERS.DAT"}));

  // A doubled separator must not leave an empty component between the two names.
  DosName doubled = ParseDosName("C:\\\\WILDCAT\\MAKEWILD.DAT");
  EXPECT_EQ(doubled.components, (std::vector<std::string>{"WILDCAT", "MAKEWILD.DAT"}));

  DosName host = ParseDosName("/home/sysop/bbs");
  EXPECT_FALSE(host.drive);
  EXPECT_TRUE(host.host_absolute);

  // Without a separator after the colon the name is relative to that drive's current directory, so
  // from_root stays false.
  DosName relative = ParseDosName("D:WILDCAT");
  EXPECT_EQ(relative.drive, 'D');
  EXPECT_FALSE(relative.from_root);
}

TEST(DosPaths, WalksEachComponentIgnoringCaseButPrefersTheExactName) {
  testkit::TemporaryFolder folder;
  Touch(folder.path() / "Wildcat" / "allusers.dat");
  Touch(folder.path() / "Wildcat" / "Both.dat");
  Touch(folder.path() / "Wildcat" / "BOTH.DAT");
  std::string root = folder.path().string();

  HostPath found = WalkComponents(root, {"WILDCAT", "ALLUSERS.DAT"}, MustExist::kWhole);
  EXPECT_EQ(found.error, dos_error::kNone);
  EXPECT_EQ(found.path, root + "/Wildcat/allusers.dat");
  // Both.dat matches too when case is ignored; the exact spelling must win in whatever order the
  // folder lists them.
  EXPECT_EQ(WalkComponents(root, {"wildcat", "BOTH.DAT"}, MustExist::kWhole).path,
            root + "/Wildcat/BOTH.DAT");

  // Only a missing last component is "file not found"; a missing folder, or a file used as a
  // folder, is "path not found".
  EXPECT_EQ(WalkComponents(root, {"WILDCAT", "MISSING.DAT"}, MustExist::kWhole).error,
            dos_error::kFileNotFound);
  EXPECT_EQ(WalkComponents(root, {"NOSUCH", "ALLUSERS.DAT"}, MustExist::kWhole).error,
            dos_error::kPathNotFound);
  EXPECT_EQ(WalkComponents(root, {"WILDCAT", "ALLUSERS.DAT", "X"}, MustExist::kWhole).error,
            dos_error::kPathNotFound);
  // A name to make keeps its last component as written.
  EXPECT_EQ(WalkComponents(root, {"WILDCAT", "NewDir"}, MustExist::kDirectory).path,
            root + "/Wildcat/NewDir");
  // At the root ".." stays there, so two of them still lead to /tmp.
  EXPECT_EQ(WalkComponents("/", {"..", "..", "tmp"}, MustExist::kDirectory).path, "/tmp");
}

TEST(DosPaths, DriveRootIsTheNearestAncestorHoldingTheName) {
  testkit::TemporaryFolder folder;
  fs::path drive = folder.path() / "drive_c";
  Touch(drive / "WILDCAT" / "ALLUSERS.DAT");
  // This second WILDCAT is under sub, which is not on the way up from the start folder, so it must
  // not be chosen.
  Touch(drive / "WILDCAT" / "sub" / "WILDCAT" / "OTHER.DAT");
  fs::create_directories(drive / "WILDCAT" / "deeper" / "still");
  std::string start = (drive / "WILDCAT" / "deeper" / "still").string();

  EXPECT_EQ(InferDriveRoot(start, {"WILDCAT", "ALLUSERS.DAT"}), drive.string());
  // Only the directory exists: a name to be made or a file that is missing.
  EXPECT_EQ(InferDriveRoot(start, {"WILDCAT", "NEW.DAT"}), drive.string());
  // No ancestor holds NOWHERE, so the host's root is the fallback.
  EXPECT_EQ(InferDriveRoot(start, {"NOWHERE", "X.DAT"}), "/");
}

}  // namespace
}  // namespace veltra::platform
