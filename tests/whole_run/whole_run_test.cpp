// Whole runs on builder boards, one list of cases for every host: the user file spelt in
// capitals, in small letters, in both, and reached through a link; batch runs that change
// records, change some of them again and change nothing; the undos that give the file back;
// dry runs; a journal folder that cannot be made. The program runs in this process on the
// host's own DOS layer and journal files, its state folder in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/options.hpp"
#include "captured_stream.hpp"
#include "file_bytes.hpp"
#include "journal/journal_reader.hpp"
#include "mixed_board.hpp"
#include "platform/journal_host.hpp"
#include "scratch_folder.hpp"
#include "state_folder.hpp"

namespace veltra::testing {
namespace {

namespace fs = std::filesystem;

// How the board keeps its user file.
struct UserFilePlace {
  const char* what;
  const char* name;     // the host name of the file the board's folder holds
  bool linked = false;  // ALLUSERS.DAT is a link to a file of another name and folder
};

const UserFilePlace kPlaces[] = {
    {"capitals", "ALLUSERS.DAT"},
    {"small_letters", "allusers.dat"},
    {"mixed_case", "AllUsers.Dat"},
    {"through_a_link", "ALLUSERS.DAT", true},
};

struct Ran {
  int status = 0;
  std::string out;
  std::string err;
};

class WholeRun : public ::testing::TestWithParam<UserFilePlace> {
 protected:
  void SetUp() override {
    fs::create_directories(board_);
    fs::path written = MixedBoard().WriteTo(board_);
    if (GetParam().linked) {
      fs::create_directories(scratch_.path() / "elsewhere");
      user_file_ = scratch_.path() / "elsewhere" / "users.bin";
      fs::rename(written, user_file_);
      std::error_code error;
      fs::create_symlink(user_file_, written, error);
      if (error) GTEST_SKIP() << "this host makes no symbolic links: " << error.message();
    } else {
      user_file_ = board_ / GetParam().name;
      // By way of another name: a host whose names ignore case may keep the old spelling.
      fs::rename(written, board_ / "renamed");
      fs::rename(board_ / "renamed", user_file_);
    }
    pristine_ = ReadFileBytes(user_file_);
  }

  // A batch run (`--levels`, `--protocols`, `--to`) in the board's folder.
  Ran Batch(const std::string& levels, const std::string& protocols, const std::string& to,
            bool dry_run = false) {
    CommandLine command;
    command.request = CommandRequest::kBatch;
    command.levels = {levels};
    command.protocols = {protocols};
    command.replacement = to;
    command.dry_run = dry_run;
    BoardRun run(board_, StateFolderEnvironment(state_));
    CapturedStream out;
    CapturedStream err;
    int status = RunBatch(run.program(), command, out.get(), err.get());
    return {status, out.Text(), err.Text()};
  }

  // `--undo JOURNAL` in the board's folder.
  Ran Undo(const fs::path& journal) {
    CommandLine command;
    command.request = CommandRequest::kUndo;
    command.undo_journal = journal.string();
    BoardRun run(board_, StateFolderEnvironment(state_));
    CapturedStream out;
    CapturedStream err;
    int status = RunUndo(run.program(), command, out.get(), err.get());
    return {status, out.Text(), err.Text()};
  }

  // The interactive run of the mixed selection; `arrange` sets up the run before it starts.
  int Interactive(bool dry_run, const std::function<void(BoardRun&)>& check) {
    BoardRun run(board_, StateFolderEnvironment(state_));
    CommandLine command;
    command.dry_run = dry_run;
    run.program().options = OptionsOf(command);
    TypeMixedSelection(run);
    int status = RunProgram(run.program());
    check(run);
    return status;
  }

  std::vector<fs::path> Journals() const {
    std::vector<fs::path> found;
    if (!fs::is_directory(JournalFolderIn(state_))) return found;
    for (const auto& entry : fs::directory_iterator(JournalFolderIn(state_))) {
      found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // The journal that appeared since `before`.
  fs::path NewJournal(const std::vector<fs::path>& before) const {
    for (const fs::path& path : Journals()) {
      if (std::find(before.begin(), before.end(), path) == before.end()) return path;
    }
    ADD_FAILURE() << "no new journal";
    return {};
  }

  journal::JournalHeader HeaderOf(const fs::path& journal) const {
    std::string problem;
    auto read = journal::ParseJournal(ReadFileBytes(journal), problem);
    EXPECT_TRUE(read) << journal << ": " << problem;
    return read ? read->header : journal::JournalHeader{};
  }

  // The journal names the file the run opened, in its real spelling and folder, and what
  // identifies it.
  void ExpectNamesTheFileOpened(const fs::path& journal) const {
    journal::JournalHeader header = HeaderOf(journal);
    EXPECT_EQ(fs::path(header.user_file).filename().string(), user_file_.filename().string());
    EXPECT_TRUE(fs::equivalent(header.user_file, user_file_)) << header.user_file;
    EXPECT_FALSE(fs::is_symlink(header.user_file)) << header.user_file;
    auto identity = platform::SystemJournalHost().IdentityOf(user_file_.string());
    ASSERT_TRUE(identity);
    EXPECT_EQ(header.device, identity->device);
    EXPECT_EQ(header.inode, identity->inode);
    EXPECT_NE(header.inode, 0u);
    EXPECT_EQ(header.size, static_cast<std::int64_t>(pristine_.size()));
  }

  TemporaryFolder scratch_;
  fs::path board_ = scratch_.path() / "board";
  fs::path state_ = scratch_.path() / "state";
  fs::path user_file_;
  std::string pristine_;
};

// Run A changes records, B changes some of them again and one more, C matches records that
// already hold its replacement; undoing B, then A, gives the file back byte for byte.
TEST_P(WholeRun, RunsJournalTheFileOpenedAndUndosGiveItBack) {
  Ran a = Batch("Normal", "?,X", "Z");
  ASSERT_EQ(a.status, 0) << a.err;
  fs::path journal_a = NewJournal({});
  ExpectNamesTheFileOpened(journal_a);
  std::string user_file_line = "veltra: user file " + HeaderOf(journal_a).user_file + "\n";
  EXPECT_NE(a.out.find(user_file_line), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("veltra: 6 records changed\n"), std::string::npos) << a.out;
  const std::string after_a = ReadFileBytes(user_file_);
  EXPECT_NE(after_a, pristine_);

  Ran b = Batch("Normal", "Z", "Y");
  ASSERT_EQ(b.status, 0) << b.err;
  fs::path journal_b = NewJournal({journal_a});
  ExpectNamesTheFileOpened(journal_b);
  EXPECT_NE(b.out.find("veltra: 7 records changed\n"), std::string::npos) << b.out;

  const std::vector<fs::path> before_c = Journals();
  const std::string after_b = ReadFileBytes(user_file_);
  Ran c = Batch("Normal", "Y", "Y");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(ReadFileBytes(user_file_), after_b);
  EXPECT_EQ(Journals(), before_c) << "a run that changes no byte leaves no journal";
  EXPECT_NE(c.out.find("veltra: no journal: no byte of the user file was changed\n"),
            std::string::npos)
      << c.out;

  Ran undo_b = Undo(journal_b);
  ASSERT_EQ(undo_b.status, 0) << undo_b.err;
  EXPECT_NE(undo_b.out.find(": 7 restored,"), std::string::npos) << undo_b.out;
  EXPECT_NE(undo_b.out.find(user_file_line), std::string::npos) << undo_b.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_a);
  Ran undo_a = Undo(journal_a);
  ASSERT_EQ(undo_a.status, 0) << undo_a.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
}

TEST_P(WholeRun, DryRunsLeaveTheFileAndTheStateFolderUntouched) {
  Ran batch = Batch("Normal", "?,X", "Z", true);
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.out.find("veltra: dry run: 6 records would change; nothing was written\n"),
            std::string::npos)
      << batch.out;
  int status = Interactive(true, [](BoardRun& run) {
    EXPECT_EQ(Trimmed(run.scripted.Row(12)),
              "Dry run is complete - 6 user records would be updated.");
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
  EXPECT_FALSE(fs::exists(state_)) << "a dry run made the state folder";
}

// The state folder lies below a regular file, so the journal's folder cannot be made, by
// anyone: the run says so before the operator chooses anything, and writes nothing.
TEST_P(WholeRun, AJournalFolderThatCannotBeMadeIsRefusedBeforeTheLists) {
  WriteFileBytes(scratch_.path() / "plain", "not a folder");
  state_ = scratch_.path() / "plain" / "state";
  Ran batch = Batch("Normal", "?,X", "Z");
  EXPECT_EQ(batch.status, 1);
  EXPECT_NE(batch.err.find("veltra: error: Unable to write the journal - nothing was changed\n"
                           "veltra: cannot make the journal folder "),
            std::string::npos)
      << batch.err;
  EXPECT_NE(batch.err.find("veltra: nothing was changed\n"), std::string::npos) << batch.err;
  int status = Interactive(false, [](BoardRun& run) {
    EXPECT_EQ(Trimmed(run.scripted.Row(20)), "Unable to write the journal - nothing was changed");
    // Not a key of the lists was taken.
    EXPECT_GE(run.scripted.host.keys_left(), 6u);
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
  });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
}

INSTANTIATE_TEST_SUITE_P(UserFiles, WholeRun, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace veltra::testing
