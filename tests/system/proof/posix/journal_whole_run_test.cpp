// The built program's journal and undo, judged from outside: batch and interactive runs on
// sample boards, kills and stops with the pass or the undo held at chosen records, state folders
// that cannot take a journal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "boardfiles/user_file.hpp"
#include "built_programs.hpp"
#include "held_records.hpp"
#include "journal/journal_reader.hpp"
#include "platform/pc_keys.hpp"
#include "terminal_session.hpp"
#include "testkit/board_run.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/user_records.hpp"
#include "testkit/held_build.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kRecord = 512;  // the sample board's record length

// The arguments of a batch run of the terminal session's selection.
std::vector<std::string> SampleBatch(const fs::path& board) {
  return {"--board", board.string(), "--levels", "New User,Normal", "--protocols",
          "S",       "--to",         "Z"};
}

std::vector<std::string> StateEnvironment(const fs::path& state) {
  return {"PATH=/nonexistent", "XDG_STATE_HOME=" + state.string()};
}

testkit::ProcessRun Veltra(const std::vector<std::string>& arguments, const fs::path& state) {
  return testkit::RunProcess(testkit::built::kVeltra, arguments, "/", StateEnvironment(state));
}

std::vector<fs::path> Journals(const fs::path& state) {
  std::vector<fs::path> found;
  if (!fs::exists(state / "veltra")) return found;
  for (const auto& entry : fs::directory_iterator(state / "veltra")) found.push_back(entry.path());
  return found;
}

journal::ReadJournal ReadJournalFile(const fs::path& path) {
  std::string problem;
  auto read = journal::ParseJournal(testkit::ReadFileBytes(path), problem);
  EXPECT_TRUE(read) << path << ": " << problem;
  return read.value_or(journal::ReadJournal{});
}

// The changes a run made, as its journal of this header must hold them.
std::vector<journal::ByteChange> ChangesBetween(const std::string& before, const std::string& after,
                                                const journal::JournalHeader& header = {}) {
  std::vector<journal::ByteChange> changes;
  for (std::size_t at = 0; at < before.size() && at < after.size(); ++at) {
    if (before[at] == after[at]) continue;
    std::string_view record = std::string_view(before).substr(at / kRecord * kRecord, kRecord);
    changes.push_back({static_cast<std::int64_t>(at / kRecord), static_cast<std::int64_t>(at),
                       static_cast<std::uint8_t>(before[at]), static_cast<std::uint8_t>(after[at]),
                       journal::UserCheck(header, testkit::DecodeUser(record).name), std::nullopt});
  }
  return changes;
}

class JournalWholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    user_file_ = WriteSampleBoard(board_, 2000);
    pristine_ = testkit::ReadFileBytes(user_file_);
  }

  testkit::TemporaryFolder folder_;
  fs::path board_ = folder_.path() / "board";
  // Where the terminal session keeps its journals too.
  fs::path state_ = board_ / "state";
  fs::path user_file_;
  std::string pristine_;
};

// A batch run and an interactive one: the journal holds exactly the bytes changed, the summary
// names the file and the journal, and `--undo` (the newest run of the board's user file)
// gives back the file as it was; then nothing is left to undo, and the undo's journal, named
// from the root folder, gives back the file after the run.
TEST_F(JournalWholeRun, EachRunIsJournaledAndUndoneByteForByte) {
  for (bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "interactive" : "batch");
    fs::remove_all(state_);
    testkit::WriteFileBytes(user_file_, pristine_);
    std::string summary;
    if (interactive) {
      TerminalSession session(board_);
      ASSERT_TRUE(session.ReachMenu());
      session.StartPass();
      auto status = session.terminal().WaitForExit(20000ms);
      ASSERT_EQ(status, (testkit::ExitStatus{0, 0}));
      // A line the summary cannot break (a path) runs on over the screen's edge into the next
      // row; the rows are read back as the summary's lines.
      summary = session.terminal().screen().LinesText();
      summary = testkit::Unwrapped(summary);
    } else {
      testkit::ProcessRun run = Veltra(SampleBatch(board_), state_);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err, "");
      summary = testkit::Unwrapped(run.out);
    }
    std::string after = testkit::ReadFileBytes(user_file_);
    std::vector<fs::path> journals = Journals(state_);
    ASSERT_EQ(journals.size(), 1u);
    journal::ReadJournal read = ReadJournalFile(journals[0]);
    std::vector<journal::ByteChange> changed = ChangesBetween(pristine_, after, read.header);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(read.changes, changed);
    EXPECT_EQ(read.torn_bytes, 0u);
    EXPECT_NE(summary.find("veltra: user file " + fs::canonical(user_file_).string()),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("veltra: " + std::to_string(changed.size()) + " records changed"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("veltra: journal " + journals[0].string()), std::string::npos)
        << summary;

    testkit::ProcessRun undo = Veltra({"--board", board_.string(), "--undo"}, state_);
    EXPECT_EQ(undo.exit_code, 0) << undo.err;
    EXPECT_NE(testkit::Unwrapped(undo.out).find("veltra: undid " + journals[0].string() + ": " +
                                                std::to_string(changed.size()) +
                                                " restored, 0 already as before"),
              std::string::npos)
        << undo.out;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);

    // The run is taken back: a bare undo finds nothing more; the undo's journal re-applies it.
    testkit::ProcessRun again = Veltra({"--board", board_.string(), "--undo"}, state_);
    EXPECT_EQ(again.exit_code, 1) << again.out;
    EXPECT_NE(testkit::Unwrapped(again.err).find("nothing to undo"), std::string::npos)
        << again.err;
    std::vector<fs::path> now = Journals(state_);
    ASSERT_EQ(now.size(), 2u);
    fs::path undo_journal = now[0] == journals[0] ? now[1] : now[0];
    testkit::ProcessRun redo = Veltra({"--undo", undo_journal.string()}, state_);
    EXPECT_EQ(redo.exit_code, 0) << redo.err;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == after);
  }
}

// Tags the rows of a list (ascending), then ENTER, as the operator would.
void TagRows(testkit::BoardRun& run, const std::vector<int>& rows) {
  int at = 0;
  for (int row : rows) {
    for (; at < row; ++at) run.scripted.host.Type(platform::pc_key::kDown);
    run.scripted.host.Type(platform::pc_key::kSpace);
  }
  run.scripted.host.Type(platform::pc_key::kEnter);
}

// Interactive and batch runs with the same choices change the same bytes, for a table of
// choices on a board whose external protocols fill some slots and leave others without a
// letter.
TEST(JournalSelections, InteractiveAndBatchChangeTheSameBytes) {
  testkit::Board board;
  board.version = "3.55";
  board.AddLevel(10, "Normal").AddLevel(20, "Sysop").AddLevel(5, "Twit");
  board.externals[0] = {'H', "HSLink"};
  board.externals[2] = {'B', "BiModem"};
  const int protocols[] = {0, 1, 2, 9, 11, 13, 12, 25, 4};
  const char* levels[] = {"Normal", "Sysop", "Twit"};
  int n = 0;
  for (int protocol : protocols) {
    for (const char* level : levels) {
      board.AddUser({.name = "USER " + std::to_string(++n),
                     .level = level,
                     .protocol = static_cast<std::uint8_t>(protocol)});
    }
  }
  struct Choice {
    std::vector<int> level_rows;  // rows of the level list, sorted by number: Twit, Normal, Sysop
    std::vector<int> protocol_rows;  // rows of the protocol list tagged (0 UNKNOWN)
    char replacement;
    const char* levels;
    const char* protocols;
  };
  const Choice choices[] = {
      {{1}, {0}, 'z', "Normal", "?"},
      {{1, 2}, {0, 2}, 'Z', "10,Sysop", "?,X"},
      {{0, 1, 2}, {0, 11}, 'h', "twit,normal,sysop", "?,H"},
      {{1}, {1, 2, 9, 13}, 'B', "Normal", "X,S,z,b"},
      {{2}, {9}, 'x', "20", "Z"},
  };
  for (const Choice& choice : choices) {
    SCOPED_TRACE(std::string(choice.levels) + " / " + choice.protocols + " -> " +
                 choice.replacement);
    testkit::BoardRun interactive;
    TagRows(interactive, choice.level_rows);
    // UNKNOWN starts tagged: typing on its row takes the tag off again.
    std::vector<int> rows = choice.protocol_rows;
    if (!rows.empty() && rows.front() == 0) {
      rows.erase(rows.begin());
    } else {
      rows.insert(rows.begin(), 0);
    }
    TagRows(interactive, rows);
    interactive.Choose(choice.replacement);
    ASSERT_EQ(interactive.Run(board), 0);

    testkit::TemporaryFolder batch_folder;
    fs::path batch_file = board.WriteTo(batch_folder.path());
    testkit::ProcessRun batch =
        Veltra({"--board", batch_folder.path().string(), "--levels", choice.levels, "--protocols",
                choice.protocols, "--to", std::string(1, choice.replacement), "--no-journal"},
               batch_folder.path() / "state");
    ASSERT_EQ(batch.exit_code, 0) << batch.err;
    EXPECT_FALSE(interactive.After() == interactive.before);
    EXPECT_TRUE(testkit::ReadFileBytes(batch_file) == interactive.After());
    EXPECT_NE(testkit::Unwrapped(batch.out).find("veltra: no journal kept (--no-journal)"),
              std::string::npos)
        << batch.out;
  }
}

// A batch run that cannot keep its journal changes nothing and says why.
TEST_F(JournalWholeRun, AStateFolderThatCannotTakeTheJournalRefusesTheRun) {
  struct Place {
    const char* what;
    // Makes the place at `scratch`; the state folder the run is given, or nothing when this
    // system cannot make it.
    std::optional<fs::path> (*arrange)(const fs::path& scratch);
    std::string reason;
  };
  const Place places[] = {
      {"a file where the folder should be",
       [](const fs::path& scratch) -> std::optional<fs::path> {
         testkit::WriteFileBytes(scratch, "not a folder");
         return scratch;
       },
       "Not a directory"},
      // No one, root included, makes a folder inside a regular file.
      {"a state folder below a regular file",
       [](const fs::path& scratch) -> std::optional<fs::path> {
         testkit::WriteFileBytes(scratch, "not a folder");
         return scratch / "state";
       },
       "Not a directory"},
      // Root writes into a folder without write permission: for root the folder is made
      // immutable instead, which stops root too.
      {"a read-only state folder",
       [](const fs::path& scratch) -> std::optional<fs::path> {
         fs::create_directories(scratch / "veltra");
         if (::geteuid() == 0) {
           if (testkit::RunProcess("/usr/bin/chattr", {"+i", (scratch / "veltra").string()}, "/",
                                   {})
                   .exit_code != 0) {
             return std::nullopt;
           }
           return scratch;
         }
         fs::permissions(scratch / "veltra", fs::perms::owner_read | fs::perms::owner_exec);
         return scratch;
       },
       ::geteuid() == 0 ? "Operation not permitted" : "Permission denied"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    fs::remove_all(state_);
    const std::optional<fs::path> state = place.arrange(state_);
    if (!state) {
      std::cout << "skipped " << place.what << ": this file system cannot make it\n";
      continue;
    }
    struct stat before {};
    ASSERT_EQ(::stat(user_file_.c_str(), &before), 0);
    testkit::ProcessRun run = Veltra(SampleBatch(board_), *state);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(testkit::Unwrapped(run.err).find(
                  "veltra: error: Unable to write the journal - nothing was changed\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(testkit::Unwrapped(run.err).find(place.reason), std::string::npos) << run.err;
    EXPECT_NE(testkit::Unwrapped(run.err).find("veltra: nothing was changed\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
    struct stat after {};
    ASSERT_EQ(::stat(user_file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    if (fs::is_directory(state_ / "veltra")) {
      if (::geteuid() == 0) {
        testkit::RunProcess("/usr/bin/chattr", {"-i", (state_ / "veltra").string()}, "/", {});
      }
      fs::permissions(state_ / "veltra", fs::perms::owner_all, fs::perm_options::add);
    }
  }
}

// A copy of a sample board is a board of its own: a run in the copy leaves the original alone.
TEST_F(JournalWholeRun, ACopiedSampleBoardStandsAlone) {
  fs::path copy = folder_.path() / "copy";
  fs::copy(board_, copy);
  testkit::ProcessRun run = Veltra(SampleBatch(copy), state_);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
  EXPECT_FALSE(testkit::ReadFileBytes(copy / "ALLUSERS.DAT") == pristine_);
  EXPECT_NE(testkit::Unwrapped(run.out).find("veltra: user file " +
                                             fs::canonical(copy / "ALLUSERS.DAT").string()),
            std::string::npos)
      << run.out;
}

// The test build started in the background, held still as its pass (or undo) comes to a
// record, then ended there or let go.
testkit::BackgroundProcess StartHeldVeltra(const std::vector<std::string>& arguments,
                                           std::vector<std::string> environment, HoldPhase phase,
                                           std::int64_t record,
                                           const std::string& error_file = {}) {
  environment.push_back(testkit::HoldAtVariable(phase, record));
  return testkit::BackgroundProcess(testkit::built::kVeltraHeld, arguments, fs::current_path(),
                                    environment, error_file);
}

// A large sample board for batch runs that are ended at a chosen record.
class LargeBatchBoard : public ::testing::Test {
 protected:
  static constexpr std::int64_t kUsers = 20'000;

  void SetUp() override {
    user_file = WriteSampleBoard(board, kUsers);
    pristine = testkit::ReadFileBytes(user_file);
    picked = testkit::PickedRecords(pristine, kRecord, SampleSelection());
    ASSERT_GT(picked.size(), 500u);
    fs::create_directories(state);
  }

  // The arguments of a batch run of the sample selection that journals to `journal`.
  std::vector<std::string> JournaledBatch(const fs::path& journal) const {
    std::vector<std::string> arguments = SampleBatch(board);
    arguments.insert(arguments.end(), {"--journal", journal.string()});
    return arguments;
  }

  testkit::TemporaryFolder folder{testkit::FolderPlace::kMemoryIfPossible};
  fs::path board = folder.path() / "board";
  fs::path state = folder.path() / "state";
  fs::path user_file;
  std::string pristine;
  std::vector<std::int64_t> picked;
};

// Kill -9 with the batch pass held at each edge of its parts and at records drawn at random:
// each time the file holds exactly the picked records before that record rewritten, and the
// journal the run left is enough for `--undo` to give back the file as it was, byte for byte.
TEST_F(LargeBatchBoard, UndoGivesBackTheFileAfterAKillAtAnyRecord) {
  std::string seed;
  const std::vector<std::int64_t> records = RecordsToHoldAt(picked, kUsers, 16, seed);
  std::cout << seed << "\n";
  for (std::int64_t record : records) {
    SCOPED_TRACE("killed at record " + std::to_string(record) + "; " + seed);
    testkit::WriteFileBytes(user_file, pristine);
    fs::path journal = state / ("kill-" + std::to_string(record) + ".vjournal");
    {
      testkit::BackgroundProcess run = StartHeldVeltra(
          JournaledBatch(journal), StateEnvironment(state), HoldPhase::kPass, record);
      ASSERT_TRUE(run.AwaitHeld());
      EXPECT_EQ(run.End(SIGKILL), -1);
    }
    std::string after = testkit::ReadFileBytes(user_file);
    EXPECT_TRUE(testkit::RewrittenThrough(pristine, after, kRecord, SampleSelection(), record - 1));
    const std::size_t changed = ChangesBetween(pristine, after).size();
    testkit::ProcessRun undo =
        Veltra({"--board", board.string(), "--undo", journal.string(), "--no-journal"}, state);
    if (changed > 0) {
      ASSERT_EQ(undo.exit_code, 0) << undo.err;
      EXPECT_NE(
          testkit::Unwrapped(undo.out).find(": " + std::to_string(changed) +
                                            " restored, 0 already as before, 0 changed since"),
          std::string::npos)
          << undo.out;
    }
    ASSERT_TRUE(testkit::ReadFileBytes(user_file) == pristine)
        << changed << " bytes changed when killed; undo said: " << undo.out << undo.err;
    fs::remove(journal);
  }
}

// SIGTERM sent while the batch pass is held at a record ends it once that record is done,
// status 143: the file holds the picked records through it rewritten, the summary on standard
// error names the last of them, and the journal holds exactly those changes. Held at the last
// picked record, every picked record is rewritten and the run still says it was stopped.
TEST_F(LargeBatchBoard, SigtermEndsThePassAtARecordBoundaryAndSaysWhere) {
  for (std::int64_t record :
       {picked.front(), picked[picked.size() / 3], picked[picked.size() / 3] + 1, picked.back()}) {
    SCOPED_TRACE("signalled at record " + std::to_string(record));
    testkit::WriteFileBytes(user_file, pristine);
    fs::path journal = state / "stopped.vjournal";
    fs::remove(journal);
    fs::path errors = folder.path() / "stderr.txt";
    int code = 0;
    {
      testkit::BackgroundProcess run =
          StartHeldVeltra(JournaledBatch(journal), StateEnvironment(state), HoldPhase::kPass,
                          record, errors.string());
      ASSERT_TRUE(run.AwaitHeld());
      run.Signal(SIGTERM);
      run.Release();
      code = run.Wait();
    }
    EXPECT_EQ(code, 128 + SIGTERM);
    std::string after = testkit::ReadFileBytes(user_file);
    const std::int64_t last = LastPickedBefore(picked, record + 1);
    EXPECT_EQ(testkit::LastRewritten(pristine, after, kRecord), last);
    EXPECT_TRUE(testkit::RewrittenThrough(pristine, after, kRecord, SampleSelection(), record));
    std::string summary = testkit::Unwrapped(testkit::ReadFileBytes(errors));
    EXPECT_NE(summary.find("veltra: stopped by signal 15; the last record written was " +
                           std::to_string(last) + ", "),
              std::string::npos)
        << summary;
    journal::ReadJournal read = ReadJournalFile(journal);
    EXPECT_EQ(read.changes, ChangesBetween(pristine, after, read.header));
  }
}

// An undo killed (-9) while held at the change of a record, at each edge of the undo and in
// its middle, leaves the changes after that record taken back and none before; the next
// `--undo` of the same journal finishes it, and the file is as before the pass.
TEST_F(LargeBatchBoard, AnUndoKilledAtAnyRecordIsFinishedByTheNextUndo) {
  const fs::path journal = state / "pass.vjournal";
  testkit::ProcessRun pass = Veltra(JournaledBatch(journal), state);
  ASSERT_EQ(pass.exit_code, 0) << pass.err;
  const std::string rewritten = testkit::ReadFileBytes(user_file);
  // The undo goes from the newest change back: the last picked record first.
  for (std::int64_t record :
       {picked.back(), picked[picked.size() / 2], picked[1], picked.front()}) {
    SCOPED_TRACE("undo killed at record " + std::to_string(record));
    testkit::WriteFileBytes(user_file, rewritten);
    {
      testkit::BackgroundProcess undo =
          StartHeldVeltra({"--board", board.string(), "--undo", journal.string(), "--no-journal"},
                          StateEnvironment(state), HoldPhase::kUndo, record);
      ASSERT_TRUE(undo.AwaitHeld());
      undo.End(SIGKILL);
    }
    std::string after = testkit::ReadFileBytes(user_file);
    // Taken back: every picked record after `record`; still rewritten: the rest.
    EXPECT_TRUE(testkit::RewrittenThrough(pristine, after, kRecord, SampleSelection(), record));
    EXPECT_EQ(testkit::LastRewritten(pristine, after, kRecord), record);
    testkit::ProcessRun finish =
        Veltra({"--board", board.string(), "--undo", journal.string(), "--no-journal"}, state);
    EXPECT_EQ(finish.exit_code, 0) << finish.err;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file) == pristine) << finish.out << finish.err;
    if (HasFailure()) return;
  }
}

// The same with the journals in the state folder and nothing named, the undo killed or
// stopped (SIGTERM, SIGINT) at chosen records: a bare `--undo` then finishes taking back the
// run (never the partial undo), and the next one finds nothing left to take back.
TEST_F(LargeBatchBoard, AnUndoKilledOrStoppedAtAnyRecordIsFinishedByABareUndo) {
  const std::vector<std::string> bare_undo = {"--board", board.string(), "--undo"};
  const std::pair<std::int64_t, int> stops[] = {{picked.back(), SIGKILL},
                                                {picked[picked.size() / 2], SIGKILL},
                                                {picked.front(), SIGKILL},
                                                {picked[picked.size() / 3], SIGTERM},
                                                {picked[1], SIGINT}};
  for (const auto& [record, signal_number] : stops) {
    SCOPED_TRACE("undo stopped by signal " + std::to_string(signal_number) + " at record " +
                 std::to_string(record));
    fs::remove_all(state);
    testkit::WriteFileBytes(user_file, pristine);
    testkit::ProcessRun pass = Veltra(SampleBatch(board), state);
    ASSERT_EQ(pass.exit_code, 0) << pass.err;
    {
      testkit::BackgroundProcess undo =
          StartHeldVeltra(bare_undo, StateEnvironment(state), HoldPhase::kUndo, record);
      ASSERT_TRUE(undo.AwaitHeld());
      if (signal_number == SIGKILL) {
        undo.End(SIGKILL);
      } else {
        undo.Signal(signal_number);
        undo.Release();
        EXPECT_EQ(undo.Wait(), 128 + signal_number);
      }
    }
    std::string after = testkit::ReadFileBytes(user_file);
    EXPECT_NE(after, pristine);
    testkit::ProcessRun finish = Veltra(bare_undo, state);
    EXPECT_EQ(finish.exit_code, 0) << finish.err;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file) == pristine) << finish.out << finish.err;
    testkit::ProcessRun again = Veltra(bare_undo, state);
    EXPECT_EQ(again.exit_code, 1) << again.out;
    EXPECT_NE(testkit::Unwrapped(again.err).find("nothing to undo"), std::string::npos)
        << again.err;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file) == pristine);
    if (HasFailure()) return;
  }
}

// While one VELTRA works on the user file, held still in its pass, a second one refuses and
// names it: at the start of an interactive run (before the lists), a batch run, an undo of the
// first's own journal, which leaves no journal of its own. Nothing is written until the first
// ends; its journal then takes the file back.
TEST_F(LargeBatchBoard, ASecondVeltraRefusesWhileTheFirstWorksOnTheFile) {
  const fs::path journal = state / "first.vjournal";
  const std::int64_t record = picked[picked.size() / 2];
  testkit::BackgroundProcess first =
      StartHeldVeltra(JournaledBatch(journal), StateEnvironment(state), HoldPhase::kPass, record);
  ASSERT_TRUE(first.AwaitHeld());
  const std::string held = testkit::ReadFileBytes(user_file);
  const std::string pid = std::to_string(first.pid());
  const std::string named = "another VELTRA, process " + pid;
  {
    TerminalSession interactive(board);
    EXPECT_TRUE(interactive.terminal().WaitForText(
        20, "Another VELTRA (process " + pid + ") is working on ALLUSERS.DAT", 10000ms))
        << interactive.terminal().screen().Text();
    interactive.terminal().Send(" ");  // ends the report's pause
    EXPECT_EQ(interactive.terminal().WaitForExit(10000ms), (testkit::ExitStatus{1, 0}));
  }
  testkit::ProcessRun second = Veltra(SampleBatch(board), state);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(testkit::Unwrapped(second.err).find(named), std::string::npos) << second.err;
  const auto state_files = [&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(state)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  };
  const std::vector<fs::path> before_undo = state_files();
  testkit::ProcessRun undo = Veltra({"--board", board.string(), "--undo", journal.string()}, state);
  EXPECT_EQ(undo.exit_code, 1);
  EXPECT_NE(testkit::Unwrapped(undo.err).find(named), std::string::npos) << undo.err;
  EXPECT_EQ(state_files(), before_undo) << "a refused undo left a journal";
  EXPECT_TRUE(testkit::ReadFileBytes(user_file) == held);
  first.Release();
  EXPECT_EQ(first.Wait(), 0);
  testkit::ProcessRun after =
      Veltra({"--board", board.string(), "--undo", journal.string()}, state);
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_TRUE(testkit::ReadFileBytes(user_file) == pristine);
}

// Ctrl-C while the cancel shows ends its pause; the run was cancelled, which is a normal end.
TEST_F(JournalWholeRun, AStopDuringTheCancelPauseEndsNormally) {
  TerminalSession session(board_);
  ASSERT_TRUE(session.ReachMenu());
  session.terminal().Send("\x1b");
  ASSERT_TRUE(session.terminal().WaitForText(12, "Operation cancelled at SysOp's request", 5000ms));
  session.terminal().Signal(SIGINT);
  EXPECT_EQ(session.terminal().WaitForExit(5000ms), (testkit::ExitStatus{0, 0}));
  EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
}

}  // namespace
}  // namespace veltra::proof
