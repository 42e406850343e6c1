// The README's transcripts, run: each block that begins "$ veltra" is the command and what it
// prints, and the sample board of veltra-mkboard (made as the README makes it) prints those
// very lines; its batch examples run on that board.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// The README's indented blocks, each a list of its lines without the indent.
std::vector<std::vector<std::string>> ReadmeBlocks() {
  std::ifstream readme(built::kReadme);
  std::vector<std::vector<std::string>> blocks;
  bool in_block = false;
  for (std::string line; std::getline(readme, line);) {
    bool indented = line.starts_with("    ") && line.size() > 4 && line[4] != ' ';
    if (indented && !in_block) blocks.emplace_back();
    if (indented) blocks.back().push_back(line.substr(4));
    in_block = indented;
  }
  return blocks;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(ReadmeExamples, TheListingOfTheSampleBoardIsWhatTheProgramPrints) {
  TemporaryFolder folder;
  ASSERT_EQ(RunProcess(built::kMkboard, {"sample"}, folder.path().string(), {}).exit_code, 0);
  int shown = 0;
  for (const std::vector<std::string>& block : ReadmeBlocks()) {
    if (block.empty() || block[0] != "$ veltra --list --board sample") continue;
    ++shown;
    ProcessRun run = RunProcess("/bin/sh", {"-c", block[0].substr(2)}, folder.path().string(),
                                {"PATH=" + fs::path(built::kVeltra).parent_path().string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> printed = Lines(run.out);
    for (std::size_t i = 1; i < block.size(); ++i) {
      if (block[i] == "...") continue;
      EXPECT_NE(std::find(printed.begin(), printed.end(), block[i]), printed.end())
          << "the README shows a line the program does not print: " << block[i];
    }
  }
  EXPECT_EQ(shown, 1);
}

TEST(ReadmeExamples, TheBatchExamplesRunOnTheSampleBoard) {
  TemporaryFolder folder;
  ASSERT_EQ(RunProcess(built::kMkboard, {"board"}, folder.path().string(), {}).exit_code, 0);
  int ran = 0;
  for (const std::vector<std::string>& block : ReadmeBlocks()) {
    if (block.empty() || !block[0].starts_with("veltra --levels")) continue;
    for (const std::string& command : block) {
      ++ran;
      ProcessRun run = RunProcess("/bin/sh", {"-c", command}, (folder.path() / "board").string(),
                                  {"PATH=" + fs::path(built::kVeltra).parent_path().string(),
                                   "XDG_STATE_HOME=" + (folder.path() / "state").string()});
      EXPECT_EQ(run.exit_code, 0) << command << "\n" << run.err;
    }
  }
  EXPECT_GE(ran, 2);
}

}  // namespace
}  // namespace veltra::testkit
