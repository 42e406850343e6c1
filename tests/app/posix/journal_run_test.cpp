// Whole scripted runs with the journal on: what the journal holds, the undo that reads it, a
// journal that cannot be written, the dry run, and the summary after a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/command_runs.hpp"
#include "app/run_summary.hpp"
#include "boardfiles/user_file.hpp"
#include "journal/journal_reader.hpp"
#include "journal/packed_entries.hpp"
#include "platform/journal_host.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/captured_stream.hpp"
#include "testkit/checks/command_run.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/checks/user_records.hpp"
#include "testkit/earlier_journals.hpp"
#include "testkit/posix/file_system_kinds.hpp"
#include "testkit/state_folder.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

namespace layout = board_layout;

constexpr std::uint8_t kZmodem = 9;
const std::vector<std::int64_t> kPicked = {1, 3, 5, 7, 9, 10};

// Protocol bytes another node writes, by record.
using NodeBytes = std::vector<std::pair<std::int64_t, char>>;

// `file` with those bytes in its records.
std::string WithProtocols(std::string file, const NodeBytes& bytes) {
  for (const auto& [record, value] : bytes) file[MixedProtocolAt(record)] = value;
  return file;
}

// A run of the mixed board's selection that keeps its journal beside the board.
struct JournaledRun {
  JournaledRun() {
    run.program().options.keep_journal = true;
    run.program().options.journal_file = journal.string();
  }
  int Run() {
    TypeMixedSelection(run);
    return run.Run(MixedBoard());
  }
  // Keeps the journal where a bare undo looks for it, in the journals of the state folder
  // `state`; that folder of journals.
  std::filesystem::path KeepJournalAmongThoseOf(const std::filesystem::path& state) {
    std::filesystem::path journals = JournalFolderIn(state);
    std::filesystem::create_directories(journals);
    journal = journals / "run.vjournal";
    run.program().options.journal_file = journal.string();
    return journals;
  }
  journal::ReadJournal Read() const {
    std::string problem;
    auto read = journal::ParseJournal(ReadFileBytes(journal), problem);
    EXPECT_TRUE(read) << problem;
    return read.value_or(journal::ReadJournal{});
  }

  BoardRun run;
  std::filesystem::path journal = run.folder() / "run.vjournal";
};

struct UndoResult {
  int status;
  std::string out;
  std::string err;
};

// `veltra --undo JOURNAL` in the board's folder, its own journal at `own_journal`.
// `arrange` may set up the scripted host (a hold) before the undo starts.
UndoResult Undo(const std::filesystem::path& folder, const std::filesystem::path& journal,
                const std::filesystem::path& own_journal,
                const std::function<void(BoardRun&)>& arrange = {}) {
  BoardRun undo(folder);
  if (arrange) arrange(undo);
  CommandLine command;
  command.request = CommandRequest::kUndo;
  command.undo_journal = journal.string();
  command.journal_file = own_journal.string();
  CommandResult result = RunCommand(undo, command);
  return {result.status, result.out, result.err};
}

TEST(JournaledRun, HoldsEveryChangeAndWhatIdentifiesTheRun) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  journal::ReadJournal read = journaled.Read();
  std::vector<journal::ByteChange> expected;
  for (std::int64_t n : kPicked) {
    std::size_t at = MixedProtocolAt(n);
    std::string_view record = std::string_view(journaled.run.before)
                                  .substr(static_cast<std::size_t>(n) * kMixedRecord, kMixedRecord);
    expected.push_back({n, static_cast<std::int64_t>(at),
                        static_cast<std::uint8_t>(journaled.run.before[at]), kZmodem,
                        journal::UserCheck(read.header, DecodeUser(record).name), std::nullopt});
  }
  EXPECT_EQ(read.changes, expected);
  EXPECT_EQ(read.torn_bytes, 0u);
  EXPECT_TRUE(read.complete);
  struct stat file {};
  ASSERT_EQ(::stat(journaled.run.user_file.c_str(), &file), 0);
  const journal::JournalHeader& header = read.header;
  EXPECT_EQ(header.kind, "run");
  EXPECT_EQ(header.sequence, 1u);
  EXPECT_EQ(header.board, std::filesystem::canonical(journaled.run.folder()).string());
  EXPECT_EQ(header.user_file, std::filesystem::canonical(journaled.run.user_file).string());
  EXPECT_EQ(header.device, static_cast<std::uint64_t>(file.st_dev));
  EXPECT_EQ(header.inode, static_cast<std::uint64_t>(file.st_ino));
  EXPECT_EQ(header.size, static_cast<std::int64_t>(journaled.run.before.size()));
  EXPECT_EQ(header.record_length, static_cast<std::int64_t>(kMixedRecord));
  EXPECT_EQ(header.levels, std::vector<std::string>{"Normal"});
  EXPECT_EQ(header.protocols, (std::vector<std::string>{"?", "X"}));
  EXPECT_EQ(header.replacement, "Z Zmodem");
  EXPECT_FALSE(header.time.empty());
  EXPECT_EQ(journaled.run.program().outcome.journal_path, journaled.journal.string());
}

TEST(JournaledRun, UndoPutsTheFileBackAndCanItselfBeUndone) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  const std::string after_run = journaled.run.After();
  std::filesystem::path folder = journaled.run.folder();

  UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(journaled.run.After(), journaled.run.before);
  EXPECT_NE(undo.out.find(": 6 restored, 0 already as before, 0 changed since and left, 0 of "
                          "another user now and left, 0 beyond the end of the file\n"),
            std::string::npos)
      << undo.out;
  EXPECT_NE(undo.out.find("journal " + (folder / "undo.vjournal").string()), std::string::npos)
      << undo.out;

  UndoResult redo = Undo(folder, folder / "undo.vjournal", folder / "redo.vjournal");
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_EQ(journaled.run.After(), after_run);
}

// Records another node changed after the run keep that change, and are counted.
TEST(JournaledRun, UndoLeavesWhatAnotherProcessChangedSince) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  const NodeBytes node = {{3, 4}, {9, 10}};
  WriteFileBytes(journaled.run.user_file, WithProtocols(journaled.run.After(), node));

  std::filesystem::path folder = journaled.run.folder();
  UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(journaled.run.After(), WithProtocols(journaled.run.before, node));
  EXPECT_NE(undo.out.find(": 4 restored, 0 already as before, 2 changed since and left"),
            std::string::npos)
      << undo.out;
}

// Another node changes records while the undo is held at record 7 (it goes from the newest
// change back: 10 and 9 are put back, 7 and those before it not yet): the change it makes to a
// record still to come is left and counted, the one to a record already put back stays.
TEST(JournaledRun, UndoLeavesWhatAnotherNodeChangesWhileItRuns) {
  for (platform::FileSystemKind kind : kFileSystemKinds) {
    SCOPED_TRACE(FileSystemKindName(kind));
    JournaledRun journaled;
    ASSERT_EQ(journaled.Run(), 0);
    std::filesystem::path folder = journaled.run.folder();
    std::filesystem::path user_file = journaled.run.user_file;
    auto node_writes = [&](std::int64_t record, char value) {
      WriteFileBytes(user_file, WithProtocols(ReadFileBytes(user_file), {{record, value}}));
    };
    UndoResult undo =
        Undo(folder, journaled.journal, folder / "undo.vjournal", [&](BoardRun& held) {
          OnFileSystem(held, kind);
          held.scripted.host.HoldAt(HoldPhase::kUndo, 7, [&] {
            node_writes(3, 4);
            node_writes(10, 10);
          });
        });
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(journaled.run.After(), WithProtocols(journaled.run.before, {{3, 4}, {10, 10}}));
    EXPECT_NE(undo.out.find(": 5 restored, 0 already as before, 1 changed since and left"),
              std::string::npos)
        << undo.out;
  }
}

// Another node writes a record's protocol byte after the undo looked at the record and before
// it puts the old byte back (the undo goes from the newest change back: its second write is
// record 9's). The byte is swapped against the one the run wrote (or, on a network file system,
// read again just before the write), so the node's byte stays; an undo that wrote after a look
// of its own would put the old one over it.
TEST(JournaledRun, UndoNeverOverwritesAByteWrittenBetweenItsLookAndItsWrite) {
  for (platform::FileSystemKind kind : kFileSystemKinds) {
    SCOPED_TRACE(FileSystemKindName(kind));
    JournaledRun journaled;
    ASSERT_EQ(journaled.Run(), 0);
    std::filesystem::path folder = journaled.run.folder();
    std::filesystem::path user_file = journaled.run.user_file;
    UndoResult undo =
        Undo(folder, journaled.journal, folder / "undo.vjournal", [&](BoardRun& held) {
          OnFileSystem(held, kind);
          held.faulty.BeforeNth(Operation::kWrite, 2, [&] {
            platform::OwnedDescriptor node(::open(user_file.c_str(), O_RDWR | O_CLOEXEC));
            const char value = 4;
            ASSERT_EQ(::pwrite(node.get(), &value, 1, static_cast<off_t>(MixedProtocolAt(9))), 1);
          });
        });
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(journaled.run.After(), WithProtocols(journaled.run.before, {{9, 4}}));
    EXPECT_NE(undo.out.find(": 5 restored, 0 already as before, 1 changed since and left"),
              std::string::npos)
        << undo.out;
  }
}

TEST(JournaledRun, UndoRefusesTheJournalOfAnotherFile) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  BoardRun other;
  other.Write(MixedBoard());
  UndoResult undo = Undo(other.folder(), journaled.journal, other.folder() / "undo.vjournal");
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("veltra: cannot undo: the journal " + journaled.journal.string() +
                          " belongs to "),
            std::string::npos)
      << undo.err;
  // Which file it is of, and why that is not this one.
  EXPECT_NE(undo.err.find(": that file is still there: it is another board's user file; the "
                          "journal's board is "),
            std::string::npos)
      << undo.err;
  EXPECT_EQ(other.After(), other.before);
  EXPECT_FALSE(std::filesystem::exists(other.folder() / "undo.vjournal"));
}

// The user file was replaced by another board's file that took its device and inode (removed,
// copied, the inode reused): the header matches, but no record holds the user an entry names.
// The undo is refused before it writes anything.
TEST(JournaledRun, UndoRefusesAJournalWhoseRecordsHoldOtherUsersNow) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::string other = journaled.run.After();
  for (std::size_t at = kMixedRecord; at + kMixedRecord <= other.size(); at += kMixedRecord) {
    other[at + layout::kUserNameField + 1] ^= 0x20;  // every user's name, other by a letter
  }
  WriteFileBytes(journaled.run.user_file, other);
  std::filesystem::path folder = journaled.run.folder();
  UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal");
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("no record the journal " + journaled.journal.string() +
                          " names holds the user it was written for"),
            std::string::npos)
      << undo.err;
  EXPECT_TRUE(journaled.run.After() == other);
  EXPECT_FALSE(std::filesystem::exists(folder / "undo.vjournal"));
}

// Records packed after the run (record 2 dropped, the later ones moved up one place, the file
// kept): only record 1 still holds its user; the others are left, counted by reason, and not a
// byte of another user's record is written.
TEST(JournaledRun, UndoLeavesRecordsThatMovedAndCountsThemByReason) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::string packed = journaled.run.After();
  packed.erase(2 * kMixedRecord, kMixedRecord);
  WriteFileBytes(journaled.run.user_file, packed);
  std::filesystem::path folder = journaled.run.folder();
  UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal");
  EXPECT_EQ(undo.status, 0) << undo.err;
  std::string expected = packed;
  expected[MixedProtocolAt(1)] = journaled.run.before[MixedProtocolAt(1)];
  EXPECT_TRUE(journaled.run.After() == expected);
  EXPECT_NE(undo.out.find(": 1 restored, 0 already as before, 0 changed since and left, 5 of "
                          "another user now and left, 0 beyond the end of the file\n"),
            std::string::npos)
      << undo.out;
}

// A journal's key comes from the host's random source, drawn afresh for every journal: the
// undo's own journal does not name its users under the run's key.
TEST(JournaledRun, EachJournalNamesItsUsersUnderAKeyOfItsOwn) {
  JournaledRun journaled;
  journaled.run.faulty_journal.FixRandom({0x5A, 0x01});
  ASSERT_EQ(journaled.Run(), 0);
  journal::JournalHeader run = journaled.Read().header;
  for (std::size_t i = 0; i < run.user_key.size(); ++i) {
    EXPECT_EQ(run.user_key[i], i % 2 == 0 ? 0x5A : 0x01) << i;
  }
  std::filesystem::path folder = journaled.run.folder();
  UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal");
  ASSERT_EQ(undo.status, 0) << undo.err;
  std::string problem;
  auto taken_back = journal::ParseJournal(ReadFileBytes(folder / "undo.vjournal"), problem);
  ASSERT_TRUE(taken_back) << problem;
  EXPECT_NE(taken_back->header.user_key, run.user_key);
  for (const journal::ByteChange& change : taken_back->changes) {
    std::string_view record =
        std::string_view(journaled.run.before)
            .substr(static_cast<std::size_t>(change.record_number) * kMixedRecord, kMixedRecord);
    EXPECT_TRUE(journal::NamesUser(change, DecodeUser(record).name)) << change.record_number;
  }
}

// What is no sound journal is refused before anything is written, and nothing waits on it: a
// FIFO (which would block a reader until a writer came), a device that never ends, damage.
TEST(JournaledRun, UndoRefusesWhatIsNoSoundJournalAtOnce) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  const std::string after_run = journaled.run.After();
  std::filesystem::path folder = journaled.run.folder();
  std::filesystem::path fifo = folder / "fifo.vjournal";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string damaged = ReadFileBytes(journaled.journal);
  // A byte of the last entry.
  damaged[damaged.size() - journal::kSealBytes - journal::kPackedItemBytes + 5] ^= 1;
  WriteFileBytes(folder / "damaged.vjournal", damaged);
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {fifo, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {folder / "damaged.vjournal", "is a journal damaged at byte"},
      {folder / "missing.vjournal", "is a file that cannot be opened: No such file or directory"},
  };
  for (const auto& [path, expected] : cases) {
    UndoResult undo = Undo(folder, path, folder / "undo.vjournal");
    EXPECT_EQ(undo.status, 1) << path;
    EXPECT_NE(undo.err.find("veltra: cannot undo: the journal " + path.string() + " " + expected),
              std::string::npos)
        << undo.err;
    EXPECT_TRUE(journaled.run.After() == after_run) << path;
    EXPECT_FALSE(std::filesystem::exists(folder / "undo.vjournal")) << path;
  }
}

// A FIFO, a folder or an empty file left among the journals is passed over by a bare undo,
// which takes back the run all the same.
TEST(JournaledRun, ABareUndoPassesOverWhatIsNoJournalInTheFolder) {
  TemporaryFolder state;
  JournaledRun journaled;
  const std::filesystem::path journals = journaled.KeepJournalAmongThoseOf(state.path());
  ASSERT_EQ(journaled.Run(), 0);
  ASSERT_EQ(::mkfifo((journals / "fifo.vjournal").c_str(), 0600), 0);
  std::filesystem::create_directories(journals / "folder.vjournal");
  WriteFileBytes(journals / "empty.vjournal", "");
  BoardRun undo(journaled.run.folder(), StateFolderEnvironment(state.path()));
  CommandLine command;
  command.request = CommandRequest::kUndo;
  CapturedStream out;
  CapturedStream err;
  EXPECT_EQ(RunUndo(undo.program(), command, out.get(), err.get()), 0) << err.Text();
  EXPECT_TRUE(journaled.run.After() == journaled.run.before);
}

// The user file replaced under the undo (another file renamed over ALLUSERS.DAT while it is
// held at a record): it stops as the pass does, with a report, and the file now under the name
// is not written.
TEST(JournaledRun, AnUndoStopsWhenTheUserFileIsReplacedUnderIt) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::filesystem::path folder = journaled.run.folder();
  std::string replaced_with;
  UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal", [&](BoardRun& held) {
    held.scripted.host.HoldAt(HoldPhase::kUndo, 5, [&] {
      replaced_with = journaled.run.After();
      WriteFileBytes(folder / "copy.dat", replaced_with);
      std::filesystem::rename(folder / "copy.dat", journaled.run.user_file);
    });
  });
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("veltra: error: ALLUSERS.DAT was moved or replaced: up to "),
            std::string::npos)
      << undo.err;
  EXPECT_TRUE(journaled.run.After() == replaced_with);
}

// An undo of a journal named, its own journal outside the state folder, that fails part-way:
// the summary names the journal in the command that finishes it, and that command does.
TEST(JournaledRun, AnUndoOfANamedJournalThatFailsSaysHowToFinishIt) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::filesystem::path folder = journaled.run.folder();
  UndoResult failed = Undo(folder, journaled.journal, folder / "undo.vjournal", [](BoardRun& held) {
    held.faulty.FailNth(Operation::kWrite, 3, platform::dos_error::kAccessDenied);
  });
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("veltra: the undo is incomplete (2 restored so far); to finish it: "
                            "veltra --board " +
                            std::filesystem::canonical(folder).string() + " --undo " +
                            journaled.journal.string() + "\n"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.err.find("to take it back"), std::string::npos) << failed.err;
  UndoResult finished = Undo(folder, journaled.journal, folder / "finish.vjournal");
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_NE(finished.out.find(": 4 restored, 2 already as before"), std::string::npos)
      << finished.out;
  EXPECT_TRUE(journaled.run.After() == journaled.run.before);
}

// The journal as the program wrote journals before: the first version, no users, no blocks.
std::string FirstVersionOf(const journal::ReadJournal& read) {
  return testkit::FirstVersionJournal(read.header, read.changes);
}

// The journal as the second version wrote it: its entries name their users by FNV-1a of the
// name the record held before the run; `stranger`, when not 0, is a record whose entry names
// another user.
std::string SecondVersionOf(const journal::ReadJournal& read, const std::string& before,
                            std::int64_t stranger = 0) {
  journal::JournalHeader header = read.header;
  header.version = 2;
  std::vector<journal::ByteChange> changes = read.changes;
  for (journal::ByteChange& change : changes) {
    std::string_view record = std::string_view(before).substr(
        static_cast<std::size_t>(change.record_number) * kMixedRecord, kMixedRecord);
    std::string name = change.record_number == stranger ? "SOMEONE ELSE" : DecodeUser(record).name;
    change.user = journal::UserCheck(header, name);
    change.user_key.reset();
  }
  return testkit::SecondVersionJournal(header, changes, true);
}

// A journal of the second version still takes its run back, under its entries' user checks: a
// record that another user holds now is left.
TEST(JournaledRun, AJournalOfTheSecondVersionStillUndoes) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  const journal::ReadJournal read = journaled.Read();
  std::filesystem::path folder = journaled.run.folder();
  const std::string after_run = journaled.run.After();
  const std::int64_t stranger = read.changes.front().record_number;
  WriteFileBytes(folder / "stranger.vjournal",
                 SecondVersionOf(read, journaled.run.before, stranger));
  UndoResult partly = Undo(folder, folder / "stranger.vjournal", folder / "undo-1.vjournal");
  EXPECT_EQ(partly.status, 0) << partly.err;
  EXPECT_NE(partly.out.find(": 5 restored"), std::string::npos) << partly.out;
  EXPECT_NE(partly.out.find("1 of another user now and left"), std::string::npos) << partly.out;
  const std::size_t left_at = MixedProtocolAt(stranger);
  EXPECT_EQ(journaled.run.After()[left_at], after_run[left_at]);

  WriteFileBytes(journaled.run.user_file, after_run);
  WriteFileBytes(folder / "old.vjournal", SecondVersionOf(read, journaled.run.before));
  UndoResult undo = Undo(folder, folder / "old.vjournal", folder / "undo-2.vjournal");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find(": 6 restored, 0 already as before"), std::string::npos) << undo.out;
  EXPECT_TRUE(journaled.run.After() == journaled.run.before);
}

// A journal of the first version, as the program wrote them before (no users, no blocks), still
// takes its run back; a user file with fewer bytes than it had then is refused, since entries
// that name no user cannot tell a record moved by a pack.
TEST(JournaledRun, AJournalOfTheFirstVersionStillUndoes) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::filesystem::path folder = journaled.run.folder();
  WriteFileBytes(folder / "old.vjournal", FirstVersionOf(journaled.Read()));
  const std::string after_run = journaled.run.After();

  std::string shorter = after_run.substr(0, after_run.size() - kMixedRecord);
  WriteFileBytes(journaled.run.user_file, shorter);
  UndoResult refused = Undo(folder, folder / "old.vjournal", folder / "undo.vjournal");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("records were removed since"), std::string::npos) << refused.err;
  EXPECT_TRUE(journaled.run.After() == shorter);

  WriteFileBytes(journaled.run.user_file, after_run);
  UndoResult undo = Undo(folder, folder / "old.vjournal", folder / "undo.vjournal");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find(": 6 restored, 0 already as before"), std::string::npos) << undo.out;
  EXPECT_TRUE(journaled.run.After() == journaled.run.before);
}

// The user file replaced at its path since (copied and renamed over): a journal of the first
// version names no user in its entries, so nothing can check a record against it; it is
// refused, saying that the file was replaced.
TEST(JournaledRun, AJournalOfTheFirstVersionIsRefusedOnAReplacedFile) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::filesystem::path folder = journaled.run.folder();
  WriteFileBytes(folder / "old.vjournal", FirstVersionOf(journaled.Read()));
  const std::string after_run = journaled.run.After();
  WriteFileBytes(folder / "copy.tmp", after_run);
  std::filesystem::rename(folder / "copy.tmp", journaled.run.user_file);
  UndoResult refused = Undo(folder, folder / "old.vjournal", folder / "undo.vjournal");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(", which was replaced since by another file (inode "),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("its entries do not name their users"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(journaled.run.After() == after_run);
  EXPECT_FALSE(std::filesystem::exists(folder / "undo.vjournal"));
}

// Journals of the first version in the state folder are in its stack: a bare undo takes such a
// run back; one whose undo of that version is there too is taken back already.
TEST(JournaledRun, JournalsOfTheFirstVersionAreInTheStack) {
  TemporaryFolder state;
  JournaledRun journaled;
  std::filesystem::path journals = JournalFolderIn(state.path());
  std::filesystem::create_directories(journals);
  ASSERT_EQ(journaled.Run(), 0);
  journal::ReadJournal read = journaled.Read();
  WriteFileBytes(journals / "run.vjournal", FirstVersionOf(read));
  journal::ReadJournal undone = read;
  undone.header.kind = "undo";
  undone.header.undoes = (journals / "run.vjournal").string();
  undone.header.time = "9999-12-31T23:59:59Z";
  undone.changes.clear();
  WriteFileBytes(journals / "undo.vjournal", FirstVersionOf(undone));
  auto bare_undo = [&] {
    BoardRun undo(journaled.run.folder(), StateFolderEnvironment(state.path()));
    CommandLine command;
    command.request = CommandRequest::kUndo;
    command.no_journal = true;
    CapturedStream out;
    CapturedStream err;
    int status = RunUndo(undo.program(), command, out.get(), err.get());
    return UndoResult{status, Unwrapped(out.Text()), Unwrapped(err.Text())};
  };
  UndoResult nothing = bare_undo();
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("nothing to undo"), std::string::npos) << nothing.err;
  std::filesystem::remove(journals / "undo.vjournal");
  UndoResult undo = bare_undo();
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(journaled.run.After() == journaled.run.before);
}

// The journal's disk takes `sound_appends` appends (the header's, then one a change: the host
// gives only the room asked for), then is full.
void FillDiskAfter(BoardRun& run, int sound_appends) {
  run.faulty_journal.GiveOnlyRoomAsked();
  run.faulty_journal.FailFrom(JournalCall::kAppend, sound_appends + 1, ENOSPC);
}

struct Refusal {
  const char* what;
  void (*arrange)(JournaledRun&);
  const char* reason;
};

const Refusal kRefusals[] = {
    {"the disk is full before the header", [](JournaledRun& j) { FillDiskAfter(j.run, 0); },
     "No space left on device"},
    {"the journal cannot be created",
     [](JournaledRun& j) {
       j.run.program().options.journal_file = (j.run.folder() / "no-such" / "j").string();
     },
     "No such file or directory"},
    {"a journal of that name exists already",
     [](JournaledRun& j) { WriteFileBytes(j.journal, "someone's file"); }, "File exists"},
    {"there is no state folder",
     [](JournaledRun& j) { j.run.program().options.journal_file.clear(); },
     "neither XDG_STATE_HOME nor HOME"},
    {"the system's random source fails",
     [](JournaledRun& j) { j.run.faulty_journal.FailNth(JournalCall::kRandom, 1, EIO); },
     "cannot draw the journal's key from the system's random source: Input/output error"},
};

class JournalRefused : public ::testing::TestWithParam<Refusal> {};

// The run ends in the error report where the pass would start: not a byte is written.
TEST_P(JournalRefused, BeforeAnyChange) {
  JournaledRun journaled;
  GetParam().arrange(journaled);
  std::string existing = ReadFileBytes(journaled.journal);
  int status = journaled.Run();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(journaled.run.faulty.Calls(Operation::kWrite), 0);
  EXPECT_EQ(journaled.run.After(), journaled.run.before);
  EXPECT_EQ(Trimmed(journaled.run.scripted.Row(20)),
            "Unable to write the journal - nothing was changed");
  std::string summary = Unwrapped(RunSummary(journaled.run.program(), status));
  EXPECT_NE(summary.find(GetParam().reason), std::string::npos) << summary;
  EXPECT_NE(
      summary.find("veltra: error: Unable to write the journal - nothing was changed\nveltra: "),
      std::string::npos)
      << summary;
  EXPECT_TRUE(summary.ends_with("\nveltra: nothing was changed\n")) << summary;
  // Nothing is left that could pass for the journal of this run.
  EXPECT_EQ(ReadFileBytes(journaled.journal), existing);
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.what)) {
                             name += std::isalnum(c) ? c : '_';
                           }
                           return name;
                         });

// A bare undo whose own journal cannot be made beside the one it takes back: the advice is about
// that folder and --journal, never about moving the state folder, which would hide the stack.
TEST(JournaledRun, ABareUndoWhoseJournalCannotBeMadeSaysWhatHelps) {
  TemporaryFolder state;
  JournaledRun journaled;
  journaled.KeepJournalAmongThoseOf(state.path());
  ASSERT_EQ(journaled.Run(), 0);
  std::string changed = journaled.run.After();
  BoardRun undo(journaled.run.folder(), StateFolderEnvironment(state.path()));
  FillDiskAfter(undo, 0);
  CommandLine command;
  command.request = CommandRequest::kUndo;
  CapturedStream out;
  CapturedStream err;
  EXPECT_EQ(RunUndo(undo.program(), command, out.get(), err.get()), 1);
  std::string said = Unwrapped(err.Text());
  EXPECT_NE(said.find("No space left on device\nveltra: make room in that folder, or name the "
                      "undo's journal with --journal FILE"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("XDG_STATE_HOME"), std::string::npos) << said;
  EXPECT_EQ(journaled.run.After(), changed);
}

// A disk that fills during the pass stops it before the change the journal could not take;
// every change made is in the journal, so the undo gives back the file as it was.
TEST(JournaledRun, ADiskFillingDuringThePassStopsItWithEveryChangeJournaled) {
  for (int entries : {1, 4}) {
    SCOPED_TRACE(entries);
    JournaledRun journaled;
    FillDiskAfter(journaled.run, 1 + entries);
    int status = journaled.Run();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Trimmed(journaled.run.scripted.Row(20)),
              "Unable to write the journal - the run stopped");
    EXPECT_EQ(journaled.run.faulty.Calls(Operation::kWrite), entries);
    EXPECT_EQ(journaled.Read().changes.size(), static_cast<std::size_t>(entries));
    std::filesystem::path folder = journaled.run.folder();
    UndoResult undo = Undo(folder, journaled.journal, folder / "undo.vjournal");
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(journaled.run.After(), journaled.run.before);
  }
}

// A dry run needs no right to write: a read-only user file is read, not refused.
TEST(DryRun, OpensTheUserFileForReadingOnly) {
  JournaledRun dry;
  dry.run.program().options.dry_run = true;
  dry.run.Write(MixedBoard());
  std::filesystem::permissions(dry.run.user_file, std::filesystem::perms::owner_read);
  TypeMixedSelection(dry.run);
  EXPECT_EQ(dry.run.Run(), 0);
  EXPECT_EQ(Trimmed(dry.run.scripted.Row(12)),
            "Dry run is complete - 6 user records would be updated.");
}

TEST(RunSummary, SaysWhatTheRunDid) {
  JournaledRun journaled;
  ASSERT_EQ(journaled.Run(), 0);
  std::string user_file = std::filesystem::canonical(journaled.run.user_file).string();
  EXPECT_EQ(Unwrapped(RunSummary(journaled.run.program(), 0)),
            "veltra: user file " + user_file +
                "\n"
                "veltra: levels Normal; protocols ? UNKNOWN, X Xmodem; replacement Z Zmodem\n"
                "veltra: 6 records changed\n"
                "veltra: journal " +
                journaled.journal.string() + "\nveltra: to take it back: veltra --undo " +
                journaled.journal.string() + "\n");
}

// The screen keeps the DOS program's file-error report, whose context is "ERROR reading
// ALLUSERS.DAT" for any fault of the user file; the summary says the write failed, and what
// to do.
TEST(RunSummary, AFailedWriteIsAWriteAndNotAReading) {
  BoardRun run;
  run.Write(MixedBoard());
  run.faulty.FailNth(Operation::kWrite, 2, platform::dos_error::kAccessDenied);
  TypeMixedSelection(run);
  int status = run.Run();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Trimmed(run.scripted.Row(22)).starts_with("ECode error: 261, Element:"))
      << run.scripted.Row(22);
  std::string summary = Unwrapped(RunSummary(run.program(), status));
  std::string user_file = std::filesystem::canonical(run.user_file).string();
  EXPECT_NE(summary.find("veltra: error: cannot write ALLUSERS.DAT - " + user_file +
                         " (shown as ECode error 261)\nveltra: check the file's owner and "
                         "permissions\n"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("reading"), std::string::npos) << summary;
  EXPECT_NE(summary.find("veltra: 1 record was changed before the error"), std::string::npos)
      << summary;
}

TEST(RunSummary, NamesTheFileAndTheReasonOfAnError) {
  BoardRun run;
  run.Write(MixedBoard());
  std::filesystem::permissions(run.user_file, std::filesystem::perms::owner_read);
  TypeMixedSelection(run);
  int status = run.Run();
  EXPECT_EQ(status, 1);
  std::string summary = Unwrapped(RunSummary(run.program(), status));
  std::string user_file = std::filesystem::canonical(run.user_file).string();
  // The screen's "ERROR reading ALLUSERS.DAT" is the DOS program's; the summary says what
  // failed and why, and what to do.
  EXPECT_NE(summary.find("veltra: error: cannot open ALLUSERS.DAT for writing - " + user_file +
                         ": " + std::strerror(EACCES) +
                         " (shown as ECode error 261)\n"
                         "veltra: the user file must be writable by whoever runs veltra"),
            std::string::npos)
      << summary;
}

// The screen cuts a long path from the left; the summary has all of it.
TEST(RunSummary, GivesTheWholePathOfAUserFileNotFound) {
  BoardRun run;
  Board board = MixedBoard();
  std::string folder = run.folder().string() + "/" + std::string(40, 'd') + "/";
  board.user_folder = folder;
  run.Write(board);
  int status = run.Run();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Trimmed(run.scripted.Row(20)).starts_with("Unable to locate ..."))
      << run.scripted.Row(20);
  std::string summary = Unwrapped(RunSummary(run.program(), status));
  EXPECT_NE(summary.find("veltra: user file " + folder + "ALLUSERS.DAT\n"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("veltra: error: Unable to locate " + folder + "ALLUSERS.DAT"),
            std::string::npos)
      << summary;
}

TEST(RunSummary, AStopSaysTheLastRecordWritten) {
  BoardRun run;
  // Windows of one record: the stop may come between any two records.
  run.program().options.pass_window_bytes = 1;
  run.scripted.host.StopAfterChecks(3, 15);
  TypeMixedSelection(run);
  int status = run.Run(MixedBoard());
  EXPECT_EQ(status, 128 + 15);
  EXPECT_NE(Unwrapped(RunSummary(run.program(), status))
                .find("veltra: stopped by signal 15; the last record written was 3, 2 records "
                      "were changed\n"),
            std::string::npos)
      << Unwrapped(RunSummary(run.program(), status));
}

TEST(RunSummary, SaysWhichFolderADriveLetterWasTakenFor) {
  BoardRun run;
  Board board = MixedBoard();
  std::filesystem::path sub = run.folder() / "wildcat";
  std::filesystem::create_directories(sub);
  board.user_folder = "C:\\WILDCAT\\";
  board.WriteTo(run.folder());
  std::filesystem::rename(run.folder() / "ALLUSERS.DAT", sub / "ALLUSERS.DAT");
  run.user_file = sub / "ALLUSERS.DAT";
  run.before = ReadFileBytes(run.user_file);
  TypeMixedSelection(run);
  ASSERT_EQ(run.Run(), 0);
  std::string summary = Unwrapped(RunSummary(run.program(), 0));
  EXPECT_NE(summary.find("veltra: user file " + std::filesystem::canonical(run.user_file).string() +
                         " (drive C: taken as " + run.folder().string() +
                         ", the nearest folder above the current one that holds the path"),
            std::string::npos)
      << summary;
}

}  // namespace
}  // namespace veltra::testkit
