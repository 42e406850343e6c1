// veltra-mkboard's command line: every usage error ends with status 2, saying what was wrong
// and where help is, and writes nothing; --help fits 80 columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// Each row runs the program once. The complaint is the text expected right after the program's
// name, and only its start is compared, so a row may leave off the end of the message.
TEST(Mkboard, RefusesEveryUsageErrorWithStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string complaint;
  } kCases[] = {
      {{"--users", "x", "board"}, "--users wants a number from 0 to 100000000, not 'x'"},
      {{"--record-length", "100", "board"}, "--record-length wants a number from 412 to 32767"},
      {{"board", "--users"}, "--users needs a value"},
      {{"--bogus", "board"}, "unknown option '--bogus'"},
      {{"board", "other"}, "one FOLDER, not also 'other'"},
      {{}, "the FOLDER to write the board into is missing"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.complaint);
    // A new folder for each case, so that a file one case leaves behind cannot fail the emptiness
    // check of the next.
    TemporaryFolder folder;
    ProcessRun run = RunProcess(built::kMkboard, c.arguments, folder.path().string(), {});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("veltra-mkboard: " + c.complaint)) << run.err;
    EXPECT_NE(run.err.find("try 'veltra-mkboard --help'"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(folder.path())) << "something was written";
  }
}

TEST(Mkboard, HelpFitsEightyColumns) {
  ProcessRun run = RunProcess(built::kMkboard, {"--help"}, ".", {});
  EXPECT_EQ(run.exit_code, 0);
  std::istringstream lines(run.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // size() counts bytes, so a character of several bytes would count as that many columns.
    EXPECT_LE(line.size(), 80u) << line;
  }
  // With no output the loop checks nothing and would pass; a count of at least one line rules that
  // out.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace veltra::testkit
