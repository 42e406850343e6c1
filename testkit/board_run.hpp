// A program on a scripted machine, started in a folder that holds a board: the host's real
// DOS layer and journal files under the fault decorators, keys from a script, the screen read
// from video memory.
// The tests, the fuzzers and the screen pictures all drive the program through it.
//
//   BoardRun run;                      // a scratch folder of its own
//   run.faulty.FailNth(Operation::kWrite, 2, dos_error::kAccessDenied);
//   run.faulty_journal.FailNth(JournalCall::kAppend, 2, ENOSPC);
//   run.TagInList({1});                // levels
//   run.TagInList({2});                // protocols
//   run.Choose('z');
//   int status = run.Run(board);       // the whole program
//   ... run.before, run.After(), run.scripted.Row(22)
//
// A test of one stage calls StartUp() and then RunTrapped() with the stage.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_dos.hpp"
#include "runtime/program.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/faulty_dos.hpp"
#include "testkit/faulty_journal_host.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra::testkit {

class BoardRun {
 public:
  // In a scratch folder of its own.
  explicit BoardRun(bool colour_display = true,
                    FolderPlace place = FolderPlace::kTemporaryDirectory);
  // In a folder that the caller keeps (the fuzzers reuse one for every input).
  explicit BoardRun(const std::filesystem::path& folder, bool colour_display = true);
  // ... with this environment ("NAME=value" strings) for the program.
  BoardRun(const std::filesystem::path& folder, std::vector<std::string> environment);
  BoardRun(const BoardRun&) = delete;
  BoardRun& operator=(const BoardRun&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path File(const char* name) const { return folder_ / name; }
  Program& program() { return scripted.program; }
  RecordAccess& access() { return scripted.program.access; }
  RunState& run() { return scripted.program.run; }

  // Writes the board into the folder; remembers the user file and its bytes as `before`.
  std::filesystem::path Write(const Board& board);
  // The user file's bytes now.
  std::string After() const;

  // The state the start of a run leaves on DOS 3 or later, for a test of one later stage.
  void StartUp();
  // Runs a stage as the program's entry would: a platform fault enters the error trap.
  // Returns the exit status, or -1 when the stage came back.
  int RunTrapped(const std::function<void(Program&)>& stage);
  // Writes the board and runs the whole program; returns its exit status.
  int Run(const Board& board);
  // Runs the whole program on the files the folder holds.
  int Run();

  // Tags the entries at these positions of a list (ascending), then ENTER.
  void TagInList(std::initializer_list<int> positions);
  void TagInList(const std::vector<int>& positions);
  // Types the letter of the replacement protocol.
  void Choose(char letter);

 private:
  // Before the DOS below, which starts in the folder.
  std::unique_ptr<TemporaryFolder> own_folder_;
  std::filesystem::path folder_;

 public:
  platform::HostDos host_dos;
  FaultyDos faulty{host_dos};
  FaultyJournalHost faulty_journal{platform::SystemJournalHost()};
  ScriptedProgram scripted;
  std::filesystem::path user_file;
  std::string before;
};

}  // namespace veltra::testkit
