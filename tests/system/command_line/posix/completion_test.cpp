// The bash completion, sourced into bash as bash-completion would: it is the completion of
// veltra, offers the program's own options, the names and letters of the board in --board or
// the current folder (read without the user file) and the journals of the state folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_sample.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(board_);
    fs::create_directories(bin_);
    fs::create_directories(state_ / "veltra");
    fs::create_symlink(built::kVeltra, bin_ / "veltra");
    Board board = SampleBoard({.users = 20});
    board.user_folder = ".\\";
    board.WriteTo(board_);
    // Completing reads no user file: there is none to read.
    fs::remove(board_ / "ALLUSERS.DAT");
    WriteFileBytes(state_ / "veltra" / "20270104-061852-BOARD.vjournal", "");
  }

  // What bash offers for the words (the last one being completed), run in `folder`.
  std::vector<std::string> Complete(const std::string& words, const fs::path& folder) {
    std::string script = "source '" + std::string(built::kBashCompletion) +
                         "'\n"
                         "read -ra COMP_WORDS <<< \"$1\"\n"
                         "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
                         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                         "_veltra\n"
                         "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    ProcessRun run = RunProcess("/bin/bash", {"--norc", "--noprofile", "-c", script, "bash", words},
                                folder.string(), Environment());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "") << words;
    std::vector<std::string> offered;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) offered.push_back(line);
    }
    return offered;
  }

  std::vector<std::string> Environment() const {
    return {"PATH=" + bin_.string() + ":/usr/bin:/bin", "XDG_STATE_HOME=" + state_.string(),
            "LANG=C.UTF-8"};
  }

  TemporaryFolder folder_;
  fs::path board_ = folder_.path() / "board";
  fs::path bin_ = folder_.path() / "bin";
  fs::path state_ = folder_.path() / "state";
};

TEST_F(Completion, IsVeltrasOwn) {
  ProcessRun run = RunProcess("/bin/bash",
                              {"--norc", "--noprofile", "-c", "source \"$1\" && complete -p veltra",
                               "bash", built::kBashCompletion},
                              folder_.path().string(), Environment());
  EXPECT_EQ(run.out, "complete -F _veltra veltra\n") << run.err;
}

TEST_F(Completion, OffersTheBoardsWordsForEachOption) {
  const struct {
    std::string words;
    std::vector<std::string> offered;
  } kCases[] = {
      {"veltra --levels N", {"New\\ User", "Normal"}},
      {"veltra --levels Normal,T", {"Normal\\,Twit"}},
      {"veltra --protocols X", {"X", "Xmodem", "Xmodem/1K", "Xmodem/CRC", "Xmodem1K/G"}},
      {"veltra --to z", {"Z", "Zmodem"}},
      {"veltra --lev", {"--levels"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(Complete(c.words, board_), c.offered);
  }
  // From another folder, the board --board names.
  EXPECT_EQ(Complete("veltra --board " + board_.string() + " --levels N", folder_.path()),
            (std::vector<std::string>{"New\\ User", "Normal"}));
}

TEST_F(Completion, OffersTheJournalsOfTheStateFolderToUndo) {
  std::vector<std::string> offered = Complete("veltra --undo ", board_);
  std::string journal = (state_ / "veltra" / "20270104-061852-BOARD.vjournal").string();
  EXPECT_NE(std::find(offered.begin(), offered.end(), journal), offered.end());
}

// Every option the program's --help names is offered, and no other.
TEST_F(Completion, OffersTheOptionsTheProgramHas) {
  ProcessRun help = RunProcess(built::kVeltra, {"--help"}, folder_.path().string(), {});
  std::set<std::string> documented;
  std::regex option("--[a-z][a-z-]*(=names)?");
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it) {
    documented.insert(it->str());
  }
  std::vector<std::string> offered = Complete("veltra -", board_);
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), documented);
}

}  // namespace
}  // namespace veltra::testkit
