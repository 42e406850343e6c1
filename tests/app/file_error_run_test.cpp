// Whole runs on a user file the program may not use, one list of cases for every host: a
// read-only file, a folder that is not there, a file another program holds without sharing.
// The same DOS codes and the same screens wherever the program runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testkit/board_run.hpp"
#include "testkit/held_user_file.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra {
namespace {

using testkit::Board;
using testkit::BoardRun;
using testkit::Trimmed;

Board SmallBoard() {
  Board board;
  board.AddLevel(10, "Normal");
  board.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 2});
  return board;
}

enum class Fault { kReadOnly, kMissingFolder, kHeld };

TEST(FileErrorRun, AUserFileThatCannotBeUsedIsReportedBeforeTheLists) {
  const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
  const std::string kTerminate = "Program will terminate in 15 seconds - or strike any key";
  struct Case {
    const char* what;
    Fault fault;
    std::string row_20;  // its start: the host path of a missing file differs by host
    std::string row_22;
    std::string row_23;
  } const cases[] = {
      {"read-only", Fault::kReadOnly, "", "ECode error: 261, Element: 0", ""},
      {"missing folder", Fault::kMissingFolder, "Unable to locate ", kWriteDown, kTerminate},
      {"held by another program", Fault::kHeld, "", "ECode error: 288, Element: 0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRun run;
    Board board = SmallBoard();
    if (c.fault == Fault::kMissingFolder) {
      board.user_file_directory = run.folder() / "gone";
      board.users_raw.omit = true;
    }
    run.Write(board);
    if (c.fault == Fault::kReadOnly) {
      using std::filesystem::perms;
      std::filesystem::permissions(run.user_file,
                                   perms::owner_read | perms::group_read | perms::others_read);
    }
    std::optional<testkit::HeldUserFile> held;
    if (c.fault == Fault::kHeld) held.emplace(run);
    EXPECT_EQ(run.Run(), 1);
    std::string row_20 = Trimmed(run.scripted.Row(20));
    EXPECT_EQ(row_20.substr(0, c.row_20.size()), c.row_20);
    if (c.fault == Fault::kMissingFolder) {
      EXPECT_TRUE(row_20.ends_with("ALLUSERS.DAT")) << row_20;
    } else {
      EXPECT_EQ(row_20, "");
    }
    EXPECT_EQ(Trimmed(run.scripted.Row(21)), "");
    EXPECT_EQ(Trimmed(run.scripted.Row(22)), c.row_22);
    EXPECT_EQ(Trimmed(run.scripted.Row(23)), c.row_23);
    // Reported before the lists: no key was asked for, and the file is as it was.
    held.reset();
    EXPECT_NE(Trimmed(run.scripted.Row(8)), "Please tag security levels to modify");
    if (c.fault != Fault::kMissingFolder) {
      EXPECT_EQ(run.After(), run.before);
    }
  }
}

}  // namespace
}  // namespace veltra
