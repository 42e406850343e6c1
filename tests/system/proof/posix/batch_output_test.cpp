// The built program's batch run as a script uses it: output piped into a reader that stops
// early (`| head -2`), and --list split at its tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;

constexpr int kUsers = 8000;

// Every user is changed, and --verbose says so in a line each: far more than a pipe holds, so
// the program is still writing when the reader has gone.
testkit::Board ManyChanges() {
  testkit::Board board;
  board.AddLevel(10, "Normal");
  for (int n = 0; n < kUsers; ++n) {
    board.AddUser({.name = "USER " + std::to_string(n), .level = "Normal", .protocol = 2});
  }
  return board;
}

TEST(BatchOutput, AReaderThatStopsEarlyDoesNotStopThePass) {
  testkit::TemporaryFolder folder;
  fs::path user_file = ManyChanges().WriteTo(folder.path());
  fs::path status_file = folder.path() / "status";
  // The shell gives the program's own status to the file; head leaves after two lines.
  std::string script =
      "{ \"$0\" --board \"$1\" --levels Normal --protocols X --to Z --verbose; "
      "echo $? > \"$2\"; } | head -2 > /dev/null";
  testkit::ProcessRun run = testkit::RunProcess(
      "/bin/sh",
      {"-c", script, testkit::built::kVeltra, folder.path().string(), status_file.string()},
      folder.path().string(), {"PATH=/usr/bin:/bin", "XDG_STATE_HOME=" + folder.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(testkit::ReadFileBytes(status_file), "1\n") << run.err;
  std::string after = testkit::ReadFileBytes(user_file);
  int changed = 0;
  for (int n = 1; n <= kUsers; ++n) {
    changed += after[static_cast<std::size_t>(n) * 512 + 411] == 9 ? 1 : 0;
  }
  EXPECT_EQ(changed, kUsers) << "the pass stopped part-way";
  EXPECT_NE(run.err.find("veltra: standard output could not be written (Broken pipe): "),
            std::string::npos)
      << run.err;
  // The summary the reader did not take is said where the operator sees it.
  EXPECT_NE(run.err.find("veltra: " + std::to_string(kUsers) + " records changed"),
            std::string::npos)
      << run.err;
  // What could not be written is counted out of every line the run wrote: a line for each
  // record changed, then the summary (repeated on standard error, from its first line on).
  std::smatch counted;
  std::string said = testkit::Unwrapped(run.err);
  ASSERT_TRUE(std::regex_search(said, counted, std::regex("the last (\\d+) of (\\d+) lines")))
      << run.err;
  std::size_t summary = run.err.find("veltra: user file ");
  ASSERT_NE(summary, std::string::npos);
  auto summary_lines =
      std::count(run.err.begin() + static_cast<std::ptrdiff_t>(summary), run.err.end(), '\n');
  EXPECT_EQ(std::stol(counted[2]), kUsers + summary_lines) << run.err;
  EXPECT_GE(std::stol(counted[1]), 1);
  EXPECT_LT(std::stol(counted[1]), std::stol(counted[2]));
}

// The sample board's listing, one item a line, four fields cut at tabs.
TEST(BatchOutput, ListSplitsAtTabsAndChangesNothing) {
  testkit::TemporaryFolder folder;
  testkit::Board board;
  board.AddLevel(20, "Normal").AddLevel(10, "New User").AddLevel(53594, "Sub\xE1");
  board.SetExternal(1, 'Z', "ZedZap");
  board.AddUser({.name = "A", .level = "Normal", .protocol = 9});
  board.AddUser({.name = "B", .level = "Normal", .protocol = 25});
  board.AddUser({.name = "C", .level = "New User", .protocol = 11});
  fs::path user_file = board.WriteTo(folder.path());
  std::string before = testkit::ReadFileBytes(user_file);
  fs::path state = folder.path() / "state";
  testkit::ProcessRun run =
      testkit::RunProcess(testkit::built::kVeltra, {"--list", "--board", folder.path().string()},
                          "/", {"LANG=C.UTF-8", "XDG_STATE_HOME=" + state.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_GE(got.size(), 5u) << run.out;
  EXPECT_EQ(got[0], "kind\tkey\tname\tusers");
  EXPECT_EQ(got[1], "level\t10\t\"New User\"\t1");
  EXPECT_EQ(got[2], "level\t20\tNormal\t2");
  EXPECT_EQ(got[3], "level\t53594\tSubß\t0");
  EXPECT_EQ(got[4], "protocol\t?\tUNKNOWN\t1");
  EXPECT_NE(run.out.find("\nprotocol\tZ\tZedZap\t1\n"), std::string::npos) << run.out;
  // The menu's Z chooses Zmodem, the lowest entry that shows it.
  EXPECT_NE(run.out.find("\nmenu\tZ\tZmodem\t1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("menu\tZ\tZedZap"), std::string::npos) << run.out;
  for (const std::string& line : got) {
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
  }
  EXPECT_TRUE(testkit::ReadFileBytes(user_file) == before);
  EXPECT_FALSE(fs::exists(state)) << "a listing left a journal folder";
}

// The locale says how the shell passes a typed name: a UTF-8 one gives the glyph ß as two bytes,
// which name the level stored as Sub\xE1; the C locale knows no such character, and there the
// stored byte itself names it.
TEST(BatchOutput, NamesAreReadInTheLocalesCharacterSet) {
  struct Case {
    const char* locale;
    const char* word;
    int exit_code;
  };
  const Case cases[] = {{"LC_ALL=C.UTF-8", "Sub\xC3\x9F", 0},
                        {"LC_ALL=C", "Sub\xC3\x9F", 2},
                        {"LC_ALL=C", "Sub\xE1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.word);
    testkit::TemporaryFolder folder;
    testkit::Board board;
    board.AddLevel(20, "Sub\xE1").AddUser({.name = "HANS", .level = "Sub\xE1", .protocol = 2});
    fs::path user_file = board.WriteTo(folder.path());
    std::string before = testkit::ReadFileBytes(user_file);
    testkit::ProcessRun run =
        testkit::RunProcess(testkit::built::kVeltra,
                            {"--board", folder.path().string(), "--no-journal", "--levels", c.word,
                             "--protocols", "X", "--to", "Z"},
                            "/", {c.locale});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    std::string after = testkit::ReadFileBytes(user_file);
    EXPECT_EQ(after[512 + 411] == 9, c.exit_code == 0) << run.err;
  }
}

}  // namespace
}  // namespace veltra::proof
