// Whole runs on builder boards, one list of cases for every host: the user file spelt in
// capitals, in small letters, in both, and reached through a link; batch runs that change
// records, change some of them again and change nothing; the undos that give the file back;
// dry runs; a journal folder that cannot be made. The program runs in this process on the
// host's own DOS layer and journal files, its state folder in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/options.hpp"
#include "app/run_summary.hpp"
#include "journal/journal_prune.hpp"
#include "journal/journal_reader.hpp"
#include "journal/journal_stack.hpp"
#include "platform/journal_host.hpp"
#include "platform/pc_keys.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/command_run.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/listing_fields.hpp"
#include "testkit/state_folder.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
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

using Ran = CommandResult;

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
    CommandLine command = BatchCommand(levels, protocols, to);
    command.dry_run = dry_run;
    BoardRun run(board_, StateFolderEnvironment(state_));
    return RunCommand(run, command);
  }

  // `--undo JOURNAL` in the board's folder; a bare `--undo` without a journal. `arrange` sets
  // up the run before it starts.
  Ran Undo(const std::optional<fs::path>& journal,
           const std::function<void(BoardRun&)>& arrange = {}) {
    CommandLine command;
    command.request = CommandRequest::kUndo;
    if (journal) command.undo_journal = journal->string();
    BoardRun run(board_, StateFolderEnvironment(state_));
    if (arrange) arrange(run);
    return RunCommand(run, command);
  }
  Ran BareUndo(const std::function<void(BoardRun&)>& arrange = {}) {
    return Undo(std::nullopt, arrange);
  }

  // `--journals` in the board's folder: its lines, each split at its tabs.
  std::vector<std::vector<std::string>> Listing() {
    CommandLine command;
    command.request = CommandRequest::kJournals;
    BoardRun run(board_, StateFolderEnvironment(state_));
    CommandResult listed = RunCommand(run, command);
    EXPECT_EQ(listed.status, 0) << listed.err;
    return TabSeparatedLines(listed.out);
  }

  // The kind and state --journals gives each journal, newest first.
  std::vector<std::string> KindsAndStates() {
    std::vector<std::string> shown;
    std::vector<std::vector<std::string>> lines = Listing();
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return shown;
    EXPECT_EQ(lines[0], (std::vector<std::string>{"time", "kind", "state", "records", "bytes",
                                                  "selection", "path"}));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 7u);
      if (lines[i].size() != 7u) continue;
      EXPECT_EQ(lines[i][4], std::to_string(fs::file_size(lines[i][6])));
      std::string kind = lines[i][1];
      // "undo of NAME": which journal it takes back, by its place among the runs here.
      for (const auto& [path, name] : names_) {
        if (kind == "undo of " + path.filename().string()) kind = "undo of " + name;
      }
      std::string name = "?";
      for (const auto& [path, known] : names_) {
        if (lines[i][6] == path.string()) name = known;
      }
      shown.push_back(name + " " + kind + ", " + lines[i][2] + ", " + lines[i][3]);
    }
    return shown;
  }
  // Gives the journal a name for KindsAndStates.
  void Name(const fs::path& journal, const std::string& name) {
    names_.emplace_back(journal, name);
  }
  std::vector<std::pair<fs::path, std::string>> names_;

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

// The same runs taken back by bare undos: B (the newest run that changed something), then A,
// then nothing is left (status 1, naming the folder looked in); the file is the original byte
// for byte, and the undo of A's undo puts A back. --journals after each step.
TEST_P(WholeRun, BareUndosWalkTheStackBackAndAnUndosJournalReappliesItsRun) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  Name(journal_a, "A");
  const std::string after_a = ReadFileBytes(user_file_);
  EXPECT_EQ(KindsAndStates(), (std::vector<std::string>{"A run, active, 6"}));
  ASSERT_EQ(Batch("Normal", "Z", "Y").status, 0);
  fs::path journal_b = NewJournal({journal_a});
  Name(journal_b, "B");
  ASSERT_EQ(Batch("Normal", "Y", "Y").status, 0);
  EXPECT_EQ(KindsAndStates(), (std::vector<std::string>{"B run, active, 7", "A run, active, 6"}));

  Ran first = BareUndo();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("veltra: undid " + journal_b.string() + ": 7 restored, 0 already"),
            std::string::npos)
      << first.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_a);
  Name(NewJournal({journal_a, journal_b}), "UB");
  EXPECT_EQ(KindsAndStates(),
            (std::vector<std::string>{"UB undo of B, active, 7", "B run, taken back, 7",
                                      "A run, active, 6"}));
  Ran second = BareUndo();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("veltra: undid " + journal_a.string() + ": 6 restored, 0 already"),
            std::string::npos)
      << second.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
  std::vector<fs::path> before_third = Journals();
  fs::path undo_a = NewJournal({journal_a, journal_b, names_[2].first});
  Name(undo_a, "UA");

  Ran third = BareUndo();
  EXPECT_EQ(third.status, 1);
  EXPECT_NE(third.err.find("veltra: cannot undo: nothing to undo: no run of "), std::string::npos)
      << third.err;
  EXPECT_NE(third.err.find(" in " + JournalFolderIn(state_).string() + " is left"),
            std::string::npos)
      << third.err;
  EXPECT_EQ(Journals(), before_third);
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);

  Ran reapply = Undo(undo_a);
  ASSERT_EQ(reapply.status, 0) << reapply.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_a);
  Name(NewJournal(before_third), "R");
  EXPECT_EQ(KindsAndStates(),
            (std::vector<std::string>{"R undo of UA, active, 6", "UA undo of A, taken back, 6",
                                      "UB undo of B, active, 7", "B run, taken back, 7",
                                      "A run, active, 6"}));
  // A is in force again: the next bare undo takes it back once more, through its re-apply.
  Ran again = BareUndo();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
}

// Another node changed every record of run A since: A is taken back as far as the file can
// tell (no record holds the byte it wrote), so a bare undo finds nothing left; the undo of A
// named runs to its end restoring nothing, and still takes A back (its journal, with no change
// in it, says so), so that the stack says it whatever the file holds later.
TEST_P(WholeRun, AnUndoThatRestoresNothingStillTakesItsRunBack) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  Name(journal_a, "A");
  const std::string after_a = ReadFileBytes(user_file_);
  std::string changed = after_a;
  for (std::size_t at = 0; at < changed.size(); ++at) {
    if (changed[at] != pristine_[at]) changed[at] = 4;  // Ymodem, by the node
  }
  WriteFileBytes(user_file_, changed);
  EXPECT_EQ(KindsAndStates(), (std::vector<std::string>{"A run, gone from the file, 6"}));
  Ran bare = BareUndo();
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.err.find("nothing to undo"), std::string::npos) << bare.err;

  Ran undo = Undo(journal_a);
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find(": 0 restored,"), std::string::npos) << undo.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == changed);
  Name(NewJournal({journal_a}), "UA");
  EXPECT_EQ(KindsAndStates(),
            (std::vector<std::string>{"UA undo of A, active, 0", "A run, taken back, 6"}));
  // The node puts A's bytes back: A stays taken back.
  WriteFileBytes(user_file_, after_a);
  Ran again = BareUndo();
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("nothing to undo"), std::string::npos) << again.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_a);
}

// Run A, its undo, and the undo of that undo (a redo: A is back): bare undos then take back A
// once and say "nothing to undo" from there on; an undo journal is never what a bare undo takes
// back, so the stack cannot go back and forth.
TEST_P(WholeRun, BareUndosAfterARedoTakeTheRunBackOnceAndEnd) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  const std::string after_a = ReadFileBytes(user_file_);
  ASSERT_EQ(BareUndo().status, 0);
  fs::path undo_a = NewJournal({journal_a});
  Ran redo = Undo(undo_a);
  ASSERT_EQ(redo.status, 0) << redo.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_a);

  Ran first = BareUndo();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("veltra: undid " + journal_a.string() + ": 6 restored"),
            std::string::npos)
      << first.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
  const std::vector<fs::path> journals = Journals();
  for (int again = 0; again < 2; ++again) {
    Ran nothing = BareUndo();
    EXPECT_EQ(nothing.status, 1) << nothing.out;
    EXPECT_NE(nothing.err.find("nothing to undo"), std::string::npos) << nothing.err;
    EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
    EXPECT_EQ(Journals(), journals);
  }
}

// A journal of this board that cannot be read, newer than the run a bare undo would take back,
// stops the undo (status 1, nothing written) with its name and what to do; --journals lists it
// with its reason. One of another board, or one older than the run, stops nothing: B set aside
// and undone by name, the bare undo takes back A.
TEST_P(WholeRun, ADamagedNewerJournalOfTheBoardStopsABareUndo) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  Name(journal_a, "A");
  ASSERT_EQ(Batch("Normal", "Z", "Y").status, 0);
  fs::path journal_b = NewJournal({journal_a});
  Name(journal_b, "B");
  const std::string after_b = ReadFileBytes(user_file_);
  std::string damaged = ReadFileBytes(journal_b);
  auto Undamaged = [](std::string bytes) {
    bytes[3] ^= 0x20;
    return bytes;
  };
  damaged = Undamaged(damaged);  // a letter of the header's first line
  WriteFileBytes(journal_b, damaged);
  const std::string board_part = journal::FactsOfName(journal_a.string()).board_part;
  ASSERT_FALSE(board_part.empty()) << journal_a;
  fs::path older = JournalFolderIn(state_) / ("20000101-000000-" + board_part + ".vjournal");
  fs::path other_board = JournalFolderIn(state_) / "29991231-235959-ANOTHER-BOARD.vjournal";
  WriteFileBytes(older, "cut");
  WriteFileBytes(other_board, "cut");
  Name(older, "O");

  EXPECT_EQ(KindsAndStates(),
            (std::vector<std::string>{"B ?, damaged, ?", "A run, active, 6", "O ?, damaged, ?"}));
  EXPECT_EQ(Listing()[1][5], "not a VELTRA journal");
  const std::vector<fs::path> journals = Journals();
  Ran refused = BareUndo();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(
      refused.err.find("veltra: cannot undo: the journal " + journal_b.string() +
                       " of this board cannot be read (it is not a VELTRA journal), and it may be "
                       "newer than " +
                       journal_a.string()),
      std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("move it out of its folder"), std::string::npos) << refused.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_b);
  EXPECT_EQ(Journals(), journals);

  fs::path set_aside = scratch_.path() / "set-aside.vjournal";
  fs::rename(journal_b, set_aside);
  WriteFileBytes(set_aside, Undamaged(damaged));
  ASSERT_EQ(Undo(set_aside).status, 0);
  Ran undo = BareUndo();
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("veltra: undid " + journal_a.string()), std::string::npos) << undo.out;
}

// The user file replaced since run A by a copy of itself (copied and renamed over it, as a
// restore or the board's pack does): it is another file at the same path, and the undo goes
// ahead record by record, bare or named, saying that the file was replaced.
TEST_P(WholeRun, AnUndoGoesAheadOnAFileReplacedAtTheSamePath) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  Name(journal_a, "A");
  const std::string after_a = ReadFileBytes(user_file_);
  auto replace = [&] {
    fs::path copy = user_file_.parent_path() / "copy.tmp";
    WriteFileBytes(copy, ReadFileBytes(user_file_));
    fs::rename(copy, user_file_);
  };
  replace();
  EXPECT_EQ(KindsAndStates(), (std::vector<std::string>{"A run, active, 6"}));
  Ran bare = BareUndo();
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_NE(bare.out.find(" was replaced since the run (inode "), std::string::npos) << bare.out;
  // Fitted to 80 columns as the summary's lines are.
  std::istringstream written(bare.written_out);
  for (std::string line; std::getline(written, line);) {
    if (line.starts_with("veltra:")) {
      EXPECT_LE(line.size(), 80u) << bare.written_out;
    }
  }
  EXPECT_NE(bare.out.find(": 6 restored,"), std::string::npos) << bare.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);

  fs::path undo_a = NewJournal({journal_a});
  replace();
  Ran redo = Undo(undo_a);
  ASSERT_EQ(redo.status, 0) << redo.err;
  EXPECT_NE(redo.out.find(" was replaced since the run"), std::string::npos) << redo.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == after_a);
}

// --prune on a folder with a run in force (C), a run taken back (A, with its undo), a run in
// force again after its undo was undone (B: its undo and redo go), and an undo stopped part-way
// (of D, still to be finished: D and it stay). --dry-run names what would go and removes
// nothing; --prune removes only that, and the stack of what is left is the same. --keep 0 then
// says how many runs in force no undo will take back any more.
TEST_P(WholeRun, PruneRemovesOnlyWhatNoUndoNeeds) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path a = NewJournal({});
  Name(a, "A");
  ASSERT_EQ(BareUndo().status, 0);
  fs::path undo_a = NewJournal({a});
  Name(undo_a, "UA");
  ASSERT_EQ(Batch("Normal", "?,X", "Y").status, 0);
  fs::path b = NewJournal({a, undo_a});
  Name(b, "B");
  ASSERT_EQ(BareUndo().status, 0);
  fs::path undo_b = NewJournal({a, undo_a, b});
  Name(undo_b, "UB");
  ASSERT_EQ(Undo(undo_b).status, 0);
  fs::path redo_b = NewJournal({a, undo_a, b, undo_b});
  Name(redo_b, "RB");
  ASSERT_EQ(Batch("Normal", "Y", "X").status, 0);
  fs::path c = NewJournal({a, undo_a, b, undo_b, redo_b});
  Name(c, "C");
  Ran stopped = BareUndo([](BoardRun& run) {
    run.scripted.host.HoldAt(HoldPhase::kUndo, 5,
                             [&run] { run.scripted.host.StopAfterChecks(0, 15); });
  });
  ASSERT_EQ(stopped.status, 128 + 15) << stopped.err;
  fs::path undo_c = NewJournal({a, undo_a, b, undo_b, redo_b, c});
  Name(undo_c, "UC");
  const std::vector<std::string> before = KindsAndStates();
  EXPECT_EQ(before, (std::vector<std::string>{"UC undo of C, incomplete, 4", "C run, active, 7",
                                              "RB undo of UB, active, 6",
                                              "UB undo of B, taken back, 6", "B run, active, 6",
                                              "UA undo of A, active, 6", "A run, taken back, 6"}));

  auto prune = [&](bool dry_run, std::optional<std::int64_t> keep = std::nullopt) {
    CommandLine command;
    command.request = CommandRequest::kPrune;
    command.dry_run = dry_run;
    command.keep = keep;
    BoardRun run(board_, StateFolderEnvironment(state_));
    return RunCommand(run, command);
  };
  const std::vector<fs::path> all = Journals();
  const std::string file = ReadFileBytes(user_file_);
  Ran dry = prune(true);
  ASSERT_EQ(dry.status, 0) << dry.err;
  for (const fs::path& gone : {a, undo_a, undo_b, redo_b}) {
    EXPECT_NE(dry.out.find("veltra: would remove " + gone.string() + " ("), std::string::npos)
        << gone << "\n"
        << dry.out;
  }
  EXPECT_NE(dry.out.find("veltra: 4 journals, "), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find(" bytes would be removed; nothing was removed\n"), std::string::npos)
      << dry.out;
  EXPECT_EQ(Journals(), all);

  Ran pruned = prune(false);
  ASSERT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_EQ(pruned.out.find("no longer be undoable"), std::string::npos) << pruned.out;
  std::vector<fs::path> kept = {b, c, undo_c};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Journals(), kept);
  EXPECT_EQ(KindsAndStates(), (std::vector<std::string>{"UC undo of C, incomplete, 4",
                                                        "C run, active, 7", "B run, active, 6"}));
  EXPECT_TRUE(ReadFileBytes(user_file_) == file);
  Ran again = prune(false);
  EXPECT_NE(again.out.find("veltra: 0 journals, 0 bytes removed\n"), std::string::npos)
      << again.out;

  // Giving up C would leave its undo unfinishable: that is said before anything goes.
  Ran give_up_c = prune(true, 0);
  EXPECT_NE(give_up_c.out.find("veltra: 2 runs in force will no longer be undoable\n"
                               "veltra: the undo of " +
                               c.string() + " stopped part-way will no longer be finishable\n"),
            std::string::npos)
      << give_up_c.out;
  EXPECT_EQ(Journals(), kept);

  // The bare undos go on as before: C finished, then B.
  Ran finish = BareUndo();
  ASSERT_EQ(finish.status, 0) << finish.err;
  EXPECT_NE(finish.out.find("veltra: finishing the incomplete undo " + undo_c.string()),
            std::string::npos)
      << finish.out;
  Ran keep_none = prune(true, 0);
  EXPECT_NE(keep_none.out.find("veltra: 1 run in force will no longer be undoable\n"),
            std::string::npos)
      << keep_none.out;
  EXPECT_NE(keep_none.out.find("veltra: would remove " + b.string() +
                               " (a run in force beyond the limit)"),
            std::string::npos)
      << keep_none.out;
}

// --older-than DAYS goes by the age of each run in force, the time now read from the host's
// clock (set here): a run younger than that stays, an older one goes, said first.
TEST_P(WholeRun, PruneOlderThanGoesByTheRunsAge) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path a = NewJournal({});
  std::optional<std::int64_t> made = journal::SecondsOfTime(HeaderOf(a).time);
  ASSERT_TRUE(made);
  auto prune_at = [&](std::int64_t days_later) {
    CommandLine command;
    command.request = CommandRequest::kPrune;
    command.older_than = 7;
    BoardRun run(board_, StateFolderEnvironment(state_));
    run.faulty_journal.SetSystemNow(std::chrono::system_clock::time_point(
        std::chrono::seconds(*made + days_later * 24 * 60 * 60)));
    return RunCommand(run, command);
  };
  Ran young = prune_at(6);
  EXPECT_EQ(young.status, 0) << young.err;
  EXPECT_NE(young.out.find("veltra: 0 journals, 0 bytes removed\n"), std::string::npos)
      << young.out;
  EXPECT_TRUE(fs::exists(a));
  Ran old = prune_at(8);
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_TRUE(old.out.starts_with("veltra: 1 run in force will no longer be undoable\n"))
      << old.out;
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(ReadFileBytes(user_file_) != pristine_);
}

// An undo of a named journal writes its own beside it: it needs no state folder, and one that
// cannot be made does not stop it.
TEST_P(WholeRun, AnUndoOfANamedJournalNeedsNoStateFolder) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  fs::path journals = JournalFolderIn(state_);
  WriteFileBytes(scratch_.path() / "plain", "not a folder");
  state_ = scratch_.path() / "plain" / "state";
  Ran undo = Undo(journal_a);
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
  EXPECT_EQ(std::distance(fs::directory_iterator(journals), fs::directory_iterator()), 2);
}

// An undo stopped part-way (a stop at a record of its choosing; a write refused) says it is
// incomplete and how to finish it; the next bare --undo finishes taking back the same run,
// never the partial undo, and the file is the original byte for byte.
TEST_P(WholeRun, ABareUndoFinishesAnUndoThatWasStopped) {
  ASSERT_EQ(Batch("Normal", "?,X", "Z").status, 0);
  fs::path journal_a = NewJournal({});
  Name(journal_a, "A");
  const std::string after_a = ReadFileBytes(user_file_);
  // The undo goes newest first: records 10, 9, 7, 5, 3, 1; stopped at 5, once 5 is done.
  Ran stopped = BareUndo([](BoardRun& run) {
    run.scripted.host.HoldAt(HoldPhase::kUndo, 5,
                             [&run] { run.scripted.host.StopAfterChecks(0, 15); });
  });
  EXPECT_EQ(stopped.status, 128 + 15);
  EXPECT_NE(stopped.err.find("veltra: the undo is incomplete (4 restored so far); to finish it: "
                             "veltra --board "),
            std::string::npos)
      << stopped.err;
  EXPECT_TRUE(stopped.err.ends_with(" --undo\n")) << stopped.err;
  EXPECT_EQ(stopped.err.find("to take it back"), std::string::npos) << stopped.err;
  EXPECT_NE(ReadFileBytes(user_file_), after_a);
  EXPECT_NE(ReadFileBytes(user_file_), pristine_);
  fs::path partial = NewJournal({journal_a});
  Name(partial, "U1");
  EXPECT_EQ(KindsAndStates(),
            (std::vector<std::string>{"U1 undo of A, incomplete, 4", "A run, active, 6"}));

  Ran failed = BareUndo([](BoardRun& run) {
    run.faulty.FailNth(Operation::kWrite, 2, platform::dos_error::kAccessDenied);
  });
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("veltra: finishing the incomplete undo " + partial.string()),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.err.find("veltra: the undo is incomplete (1 restored so far)"),
            std::string::npos)
      << failed.err;
  Name(NewJournal({journal_a, partial}), "U2");
  // The second partial undo restored one record (3); its journal holds the refused one too.

  Ran finished = BareUndo();
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_NE(finished.out.find("veltra: undid " + journal_a.string() +
                              ": 1 restored, 5 already as before"),
            std::string::npos)
      << finished.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
  std::vector<std::string> states = KindsAndStates();
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[1], "U2 undo of A, incomplete, finished later, 2");
  EXPECT_EQ(states[2], "U1 undo of A, incomplete, finished later, 4");
  EXPECT_EQ(states[3], "A run, taken back, 6");
  Ran nothing = BareUndo();
  EXPECT_EQ(nothing.status, 1) << nothing.out;
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
}

// A run that matches nothing and one cancelled before the pass change no byte: neither
// leaves a journal, and the batch run's summary says why there is none.
TEST_P(WholeRun, RunsThatChangeNothingLeaveNoJournal) {
  Ran unmatched = Batch("Sysop", "A", "Z");
  EXPECT_EQ(unmatched.status, 0) << unmatched.err;
  EXPECT_NE(unmatched.out.find("veltra: 0 records changed\n"
                               "veltra: no journal: no byte of the user file was changed\n"),
            std::string::npos)
      << unmatched.out;
  BoardRun cancelled(board_, StateFolderEnvironment(state_));
  cancelled.program().options = OptionsOf(CommandLine{});
  cancelled.TagInList({1});
  cancelled.TagInList({});
  cancelled.scripted.host.Type(platform::pc_key::kEscape);  // at the replacement menu
  EXPECT_EQ(RunProgram(cancelled.program()), 0);
  EXPECT_TRUE(Journals().empty());
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
}

// A dry run, batch and interactive, writes nothing, leaves even the file's time and makes no
// state folder (so no journal); the records it counts are those the real run then changes.
TEST_P(WholeRun, DryRunsWriteNothingAndCountWhatTheRunThenChanges) {
  fs::last_write_time(user_file_, fs::last_write_time(user_file_) - std::chrono::hours(24 * 400));
  const fs::file_time_type stamped = fs::last_write_time(user_file_);
  Ran batch = Batch("Normal", "?,X", "Z", true);
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.out.find("veltra: dry run: 6 records would change; nothing was written\n"),
            std::string::npos)
      << batch.out;
  int status = Interactive(true, [](BoardRun& run) {
    EXPECT_EQ(Trimmed(run.scripted.Row(12)),
              "Dry run is complete - 6 user records would be updated.");
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
    std::string summary = Unwrapped(RunSummary(run.program(), 0));
    EXPECT_NE(summary.find("veltra: dry run: 6 records would change; nothing was written\n"),
              std::string::npos)
        << summary;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
  EXPECT_TRUE(fs::last_write_time(user_file_) == stamped);
  EXPECT_FALSE(fs::exists(state_)) << "a dry run made the state folder";

  status = Interactive(false, [](BoardRun& run) {
    EXPECT_EQ(Trimmed(run.scripted.Row(12)),
              "Operation is complete - 6 user records were updated.");
    EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 6);
  });
  EXPECT_EQ(status, 0);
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

// --journals, --prune and a bare --undo only read the journal folder: where it is missing they
// see an empty one and leave it unmade, and one that cannot be made does not refuse them.
TEST_P(WholeRun, TheRunsThatOnlyReadTheJournalsMakeNoStateFolder) {
  WriteFileBytes(scratch_.path() / "plain", "not a folder");
  for (const fs::path& state : {scratch_.path() / "missing", scratch_.path() / "plain" / "state"}) {
    SCOPED_TRACE(state.string());
    state_ = state;
    std::vector<std::vector<std::string>> listed = Listing();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0][0], "time");
    Ran undo = BareUndo();
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("veltra: cannot undo: nothing to undo"), std::string::npos) << undo.err;
    CommandLine command;
    command.request = CommandRequest::kPrune;
    command.keep = 0;
    BoardRun run(board_, StateFolderEnvironment(state_));
    Ran pruned = RunCommand(run, command);
    EXPECT_EQ(pruned.status, 0) << pruned.err;
    EXPECT_NE(pruned.out.find("veltra: 0 journals, 0 bytes removed\n"), std::string::npos)
        << pruned.out;
    EXPECT_FALSE(fs::exists(state_));
  }
  EXPECT_TRUE(ReadFileBytes(user_file_) == pristine_);
}

INSTANTIATE_TEST_SUITE_P(UserFiles, WholeRun, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace veltra::testkit
