// The Windows manual's examples, run by cmd under Wine as they are printed, from a console
// whose current folder is on another drive (C:): each block that works without the screens
// goes into a batch file, with the board's folder where the manual says C:\WILDCAT, and does
// what the line before it says. cd /d changes the drive as well, so the run works on that board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_sample.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/manual_examples.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/posix/wine_path.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

class WindowsManualExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(board_);
    Board board = SampleBoard({.users = 200});
    board.user_folder = WindowsPath(board_) + "\\";
    user_file_ = board.WriteTo(board_);
    pristine_ = ReadFileBytes(user_file_);
  }

  // The commands in a batch file that stops at the first that fails, started on drive C:.
  ProcessRun Run(const std::string& commands) {
    std::string script = "@echo off\r\ncd /d C:\\windows\r\n";
    std::string rest = Replaced(commands, "C:\\WILDCAT", WindowsPath(board_));
    for (std::size_t at = 0; at < rest.size();) {
      std::size_t end = rest.find('\n', at);
      script += rest.substr(at, end - at) + "\r\nif errorlevel 1 exit /b 1\r\n";
      at = end + 1;
    }
    fs::path batch = folder_.path() / "example.bat";
    WriteFileBytes(batch, script);
    fs::path build = VELTRA_WINDOWS_BUILD;
    std::vector<std::string> environment = {
        "WINEPATH=" + WindowsPath(build), "LOCALAPPDATA=" + WindowsPath(folder_.path() / "state")};
    if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
    return RunProcess((build / "run-under-wine").string(), {"cmd", "/c", WindowsPath(batch)},
                      folder_.path().string(), environment);
  }

  TemporaryFolder folder_;
  fs::path board_ = folder_.path() / "board";
  fs::path user_file_;
  std::string pristine_;
};

TEST_F(WindowsManualExamples, DoWhatTheManualSaysFromAnotherDrive) {
  int run = 0;
  for (const ManualExample& example : ExamplesOfManual(built::kWindowsManualPage)) {
    SCOPED_TRACE(example.said + "\n" + example.commands);
    if (StartsTheScreens(example)) continue;
    ++run;
    if (example.said.starts_with("Undo the newest run")) {
      // A second run for the second undo to take back: Zmodem users to Ymodem.
      ProcessRun second = Run("cd /d C:\\WILDCAT\nveltra --levels Normal --protocols Z --to Y\n");
      ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
    }
    ProcessRun ran = Run(example.commands);
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    if (example.said.starts_with("Change the protocol")) {
      EXPECT_FALSE(ReadFileBytes(user_file_) == pristine_) << ran.out << ran.err;
    } else if (example.said.starts_with("Undo the newest run")) {
      EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_) << ran.out << ran.err;
    } else if (example.said.starts_with("Show the version")) {
      EXPECT_NE(ran.out.find("veltra "), std::string::npos) << ran.out;
    }
  }
  EXPECT_GE(run, 3) << "the examples the test knows were not found";
}

}  // namespace
}  // namespace veltra::testkit
