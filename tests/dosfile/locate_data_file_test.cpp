/*
 * Checks how the bare name of a data file becomes the name to open. The current folder is tried
 * first, then the directories of PATH in turn, and DataFileCandidate joins the directory found to
 * the bare name. When the search fails, the run ends in the error trap, which arrives here as a
 * thrown AbruptEnd and is turned into an empty optional. Most cases differ in the files present
 * and the environment, so the folder is rebuilt for each one.
 */
#include "dosfile/locate_data_file.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/failure.hpp"
#include "testkit/checks/dos_folder.hpp"
#include "testkit/faulty_dos.hpp"
#include "testkit/scripted.hpp"

namespace veltra {
namespace {

using testkit::FaultyDos;
using testkit::Operation;

// "{root}" in a case stands for the scratch folder.
std::string Expand(std::string text, const std::string& root) {
  // The search restarts from the front after each replacement, so root must not contain the marker
  // itself or the loop would not end. The 6 is the marker's length.
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) {
    text.replace(at, 6, root);
  }
  return text;
}

struct LocateCase {
  const char* title;
  std::vector<std::string> files;
  std::vector<std::string> environment;
  std::optional<std::string> answer;  // nothing: the run ends in the error trap
};

class LocateDataFileTest : public testkit::DosFolderTest {
 protected:
  // Runs LocateDataFile from the folder "board"; the answer, or nothing after ErrorTrap.
  std::optional<std::string> Locate(platform::Dos& dos, std::string_view bare_name) {
    // A new host, machine and program for each lookup keep the context message of an earlier one
    // from showing up in this one.
    platform::ScriptedHost host;
    platform::Machine machine(host);
    Program program(machine, dos);
    std::optional<std::string> answer;
    try {
      answer = LocateDataFile(program, bare_name);
    } catch (const platform::AbruptEnd& end) {
      EXPECT_EQ(end.cause, platform::AbruptEnd::Cause::kReportShown);
      EXPECT_EQ(end.number, 1);
    }
    // Taken after the try block, so that it is kept for both outcomes before the program goes out
    // of scope.
    context_message = program.run.context_message;
    return answer;
  }

  std::string context_message;
};

TEST_F(LocateDataFileTest, SearchesTheCurrentFolderThenEachPathDirectory) {
  const LocateCase cases[] = {
      {"second PATH directory",
       {"bin2/makewild.dat"},
       {"PATH={root}/bin1:{root}/bin2"},
       "{root}/bin2/MAKEWILD.DAT"},
      {"after an empty entry",
       {"bin2/MAKEWILD.DAT"},
       {"PATH={root}/bin1::{root}/bin2"},
       "{root}/bin2/MAKEWILD.DAT"},
      {"after a leading separator",
       {"bin2/MAKEWILD.DAT"},
       {"PATH=:{root}/bin2:"},
       "{root}/bin2/MAKEWILD.DAT"},
      {"only under MYPATH", {"bin2/MAKEWILD.DAT"}, {"MYPATH={root}/bin2"}, std::nullopt},
      {"MYPATH before PATH",
       {"bin1/MAKEWILD.DAT", "bin2/MAKEWILD.DAT"},
       {"MYPATH={root}/bin1", "PATH={root}/bin2"},
       "{root}/bin2/MAKEWILD.DAT"},
      {"relative entry from the current folder",
       {"board/tools/MAKEWILD.DAT", "tools/MAKEWILD.DAT"},
       {"PATH=tools"},
       "tools/MAKEWILD.DAT"},
      {"nowhere", {"elsewhere/MAKEWILD.DAT"}, {"PATH={root}/bin1"}, std::nullopt},
      {"no PATH at all", {"bin1/MAKEWILD.DAT"}, {}, std::nullopt},
      {"a folder is no ordinary file", {"bin1/MAKEWILD.DAT/x"}, {"PATH={root}/bin1"}, std::nullopt},
      {"DOS directory on a configured drive",
       {"drive_c/WILDCAT/MAKEWILD.DAT"},
       {"VELTRA_DRIVE_C={root}/drive_c", "PATH=/nonexistent:c:\\wildcat"},
       "C:\\WILDCAT\\MAKEWILD.DAT"},
      {"DOS directory without a drive",
       {"drive_c/WILDCAT/MAKEWILD.DAT"},
       {"VELTRA_DRIVE_C={root}/drive_c", "PATH=\\WILDCAT"},
       "C:\\\\WILDCAT\\MAKEWILD.DAT"},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Files left by the case before could satisfy a search that has to fail. The folder board is
    // then made again, because the DOS below starts in it.
    std::filesystem::remove_all(root());
    std::filesystem::create_directories(Here("board"));
    for (const std::string& file : c.files) WriteFile(file, "x");
    std::vector<std::string> environment;
    for (const std::string& entry : c.environment) environment.push_back(Expand(entry, root()));
    platform::HostDos dos = Dos(environment, "board");

    std::optional<std::string> answer = Locate(dos, "MAKEWILD.DAT");
    std::optional<std::string> expected;
    if (c.answer) expected = Expand(*c.answer, root());
    EXPECT_EQ(answer, expected);
    // Expected after a success as well as a failure, so the message does not depend on how the
    // search ends.
    EXPECT_EQ(context_message, "Unable to locate MAKEWILD.DAT");
  }
}

TEST_F(LocateDataFileTest, AFileInTheCurrentFolderNeedsNoPathSearch) {
  WriteFile("board/makewild.dat", "x");
  WriteFile("bin/MAKEWILD.DAT", "x");
  platform::HostDos real = Dos({"PATH=" + root() + "/bin"}, "board");
  FaultyDos counting(real);
  // Both folders hold the file; the bare name without a directory shows that the current one won.
  EXPECT_EQ(Locate(counting, "MAKEWILD.DAT"), "MAKEWILD.DAT");
  // One search settles it, and neither the environment nor the current drive or directory is asked
  // for.
  EXPECT_EQ(counting.Calls(Operation::kFindFirst), 1);
  EXPECT_EQ(counting.Calls(Operation::kEnvironment), 0);
  EXPECT_EQ(counting.Calls(Operation::kCurrentDirectory), 0);
  EXPECT_EQ(counting.Calls(Operation::kCurrentDrive), 0);
}

TEST_F(LocateDataFileTest, AHiddenOrFolderEntryInTheCurrentFolderCounts) {
  // Makes SECLEVEL.DAT a folder. In the current folder that is enough for a match, unlike in a
  // PATH directory.
  WriteFile("board/SECLEVEL.DAT/inside", "x");
  platform::HostDos dos = Dos({}, "board");
  EXPECT_EQ(Locate(dos, "SECLEVEL.DAT"), "SECLEVEL.DAT");
}

TEST(DataFileCandidate, BuildsTheNameToOpenFromTheDirectoryFound) {
  // A name that starts with a drive, a colon and a backslash is used in capitals, and a backslash
  // is added even if it ends in one. Other names with a backslash or a drive get the current drive
  // in front, so D:WILDCAT becomes C:\D:WILDCAT. The rest keep their letter case and are joined
  // with a slash, unless they already end in one.
  struct Case {
    const char* directory;
    const char* answer;
  } const cases[] = {
      {"c:\\wildcat", "C:\\WILDCAT\\MAKEWILD.DAT"},
      {"C:\\", "C:\\\\MAKEWILD.DAT"},
      {"\\WILDCAT", "C:\\\\WILDCAT\\MAKEWILD.DAT"},
      {"D:WILDCAT", "C:\\D:WILDCAT\\MAKEWILD.DAT"},
      {"/home/Sysop/bbs", "/home/Sysop/bbs/MAKEWILD.DAT"},
      {"/home/sysop/bbs/", "/home/sysop/bbs/MAKEWILD.DAT"},
      {"wildcat", "wildcat/MAKEWILD.DAT"},
  };
  for (const Case& c : cases) {
    // Drive 3 is C:, which supplies the prefix for the names that lack a full drive part.
    EXPECT_EQ(DataFileCandidate(c.directory, 3, "MAKEWILD.DAT"), c.answer) << c.directory;
  }
}

}  // namespace
}  // namespace veltra
