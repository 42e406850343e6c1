// The lock that keeps a second VELTRA off a user file, in scripted runs: its file beside the
// user file while a run may write it and gone after, what is found at its path used only when
// a VELTRA made it, and the lock taken again when the name leads to another file by the time
// the pass opens it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/run_summary.hpp"
#include "platform/journal_host.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/checks/command_run.hpp"
#include "testkit/checks/lock_files.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/checks/posix/path_fingerprint.hpp"
#include "testkit/state_folder.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

fs::path LockBeside(const fs::path& user_file) {
  return user_file.string() + ".veltra-lock";
}

struct Planted {
  const char* what;
  // Puts something at the lock's path; `other` is a file of the board's folder that is not
  // the board's.
  std::function<void(const fs::path& lock, const fs::path& user_file, const fs::path& other)> plant;
  const char* reason;
  bool needs_root = false;  // to give a file to another user
};

const Planted kPlanted[] = {
    {"a hard link to the user file",
     [](const fs::path& lock, const fs::path& user_file, const fs::path&) {
       fs::create_hard_link(user_file, lock);
     },
     "a file with 2 names (a hard link)"},
    {"a hard link to another file",
     [](const fs::path& lock, const fs::path&, const fs::path& other) {
       fs::create_hard_link(other, lock);
     },
     "a file with 2 names (a hard link)"},
    {"a symbolic link to the user file",
     [](const fs::path& lock, const fs::path& user_file, const fs::path&) {
       fs::create_symlink(user_file, lock);
     },
     "a symbolic link"},
    {"a symbolic link to another file",
     [](const fs::path& lock, const fs::path&, const fs::path& other) {
       fs::create_symlink(other, lock);
     },
     "a symbolic link"},
    {"a symbolic link to where a file would be made",
     [](const fs::path& lock, const fs::path&, const fs::path& other) {
       fs::create_symlink(other.string() + ".made", lock);
     },
     "a symbolic link"},
    {"a FIFO",
     [](const fs::path& lock, const fs::path&, const fs::path&) {
       ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
     },
     "a FIFO"},
    {"a folder",
     [](const fs::path& lock, const fs::path&, const fs::path&) { fs::create_directory(lock); },
     "a folder"},
    {"a file other users can open",
     [](const fs::path& lock, const fs::path&, const fs::path&) {
       WriteFileBytes(lock, "");
       ::chmod(lock.c_str(), 0666);
     },
     "a file other users can open (mode 0666)"},
    {"a file of another user",
     [](const fs::path& lock, const fs::path& user_file, const fs::path&) {
       WriteFileBytes(lock, "");
       ::chmod(lock.c_str(), 0600);
       ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
       // The user file's owner may leave a lock file too: this one is another's.
       ASSERT_EQ(::chown(user_file.c_str(), 0, 0), 0);
     },
     "a file of another user (user id 65534)", true},
};

class PlantedAtTheLockPath : public ::testing::TestWithParam<Planted> {};

// What another put at the lock's path is left as it was, and what it leads to too; the run
// refuses before the lists, naming it, and writes nothing.
TEST_P(PlantedAtTheLockPath, IsLeftUntouchedAndTheRunRefuses) {
  if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "only the superuser can plant it";
  BoardRun run;
  run.Write(MixedBoard());
  const fs::path user_file = run.File("ALLUSERS.DAT");
  const fs::path lock = LockBeside(user_file);
  const fs::path other = run.File("OTHER.TXT");
  WriteFileBytes(other, "another file's bytes");
  GetParam().plant(lock, user_file, other);
  const std::string planted = PathFingerprint(lock);
  const std::string others = PathFingerprint(other) + PathFingerprint(other.string() + ".made");
  TypeMixedSelection(run);
  const std::size_t keys = run.scripted.host.keys_left();

  int status = run.Run();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run.scripted.host.keys_left(), keys);  // no list was shown
  EXPECT_EQ(Trimmed(run.scripted.Row(20)), "Unable to lock ALLUSERS.DAT against a second VELTRA");
  std::string summary = Unwrapped(RunSummary(run.program(), status));
  EXPECT_NE(summary.find("the lock file " + lock.string() + " is " + GetParam().reason +
                         ", not VELTRA's own file; it was left untouched"),
            std::string::npos)
      << summary;
  EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
  EXPECT_TRUE(run.After() == run.before);
  EXPECT_EQ(PathFingerprint(lock), planted);
  EXPECT_EQ(PathFingerprint(other) + PathFingerprint(other.string() + ".made"), others);
}

INSTANTIATE_TEST_SUITE_P(Attacks, PlantedAtTheLockPath, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// While the pass runs its lock file is beside the user file: empty, and for its owner only.
// Once the run has ended it is gone, as is one a killed VELTRA left, which the run takes over.
TEST(UserFileLock, ItsFileIsBesideTheUserFileWhileTheRunMayWriteAndGoneAfter) {
  for (bool left_by_a_killed_veltra : {false, true}) {
    SCOPED_TRACE(left_by_a_killed_veltra ? "a lock file was left" : "no lock file was there");
    BoardRun run;
    run.Write(MixedBoard());
    const fs::path lock = LockBeside(run.File("ALLUSERS.DAT"));
    if (left_by_a_killed_veltra) {
      WriteFileBytes(lock, "");
      ::chmod(lock.c_str(), 0600);
    }
    struct stat held {};
    int looked = -1;
    run.scripted.host.HoldAt(HoldPhase::kPass, 5, [&] { looked = ::lstat(lock.c_str(), &held); });
    TypeMixedSelection(run);
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(looked, 0);
    EXPECT_TRUE(S_ISREG(held.st_mode));
    EXPECT_EQ(held.st_size, 0);
    EXPECT_EQ(held.st_mode & 07777, 0600u);
    EXPECT_TRUE(LockFilesUnder(run.folder()).empty());
    EXPECT_FALSE(run.After() == run.before);
  }
}

// The board's user file moved to one/USERS.DAT, its name a symbolic link to it, and a second
// file at two/USERS.DAT (a copy, or the same file by a hard link).
struct TwoUserFiles {
  fs::path name;
  fs::path one;
  fs::path two;
};

TwoUserFiles MoveBehindALink(BoardRun& run, bool second_is_a_hard_link) {
  TwoUserFiles files{run.File("ALLUSERS.DAT"), run.folder() / "one" / "USERS.DAT",
                     run.folder() / "two" / "USERS.DAT"};
  fs::create_directories(files.one.parent_path());
  fs::create_directories(files.two.parent_path());
  fs::rename(files.name, files.one);
  if (second_is_a_hard_link) {
    fs::create_hard_link(files.one, files.two);
  } else {
    fs::copy_file(files.one, files.two);
  }
  fs::create_symlink(files.one, files.name);
  return files;
}

// Just before the pass (or the undo) opens the user file, its name is led to the second file;
// with `other` given, another VELTRA holds that file's lock in it by then.
void LeadTheNameToTheSecondBeforeTheOpen(BoardRun& run, const TwoUserFiles& files,
                                         std::unique_ptr<platform::LockFile>* other) {
  run.faulty.BeforeNth(Operation::kOpen, kPassOpen, [files, other] {
    fs::remove(files.name);
    fs::create_symlink(files.two, files.name);
    if (other == nullptr) return;
    *other = platform::SystemJournalHost().OpenLockFile(LockBeside(files.two), files.two).file;
    ASSERT_TRUE(*other);
    ASSERT_EQ((*other)->TryLock().error, 0);
  });
}

// When the name leads to another file by the time the pass opens it, the pass holds that
// file's lock instead, and lets the first go; where another VELTRA holds it, the pass writes
// nothing.
TEST(UserFileLock, ThePassTakesTheLockOfTheFileItOpened) {
  for (bool held_by_another : {false, true}) {
    SCOPED_TRACE(held_by_another ? "another holds the new file's lock" : "the lock is free");
    BoardRun run;
    run.Write(MixedBoard());
    const TwoUserFiles files = MoveBehindALink(run, false);
    const fs::path& one = files.one;
    const fs::path& two = files.two;
    std::unique_ptr<platform::LockFile> other;
    LeadTheNameToTheSecondBeforeTheOpen(run, files, held_by_another ? &other : nullptr);
    std::vector<fs::path> locks_held;
    run.scripted.host.HoldAt(HoldPhase::kPass, 5,
                             [&] { locks_held = LockFilesUnder(run.folder()); });
    const std::string before = ReadFileBytes(two);
    TypeMixedSelection(run);
    int status = run.Run();
    if (held_by_another) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Trimmed(run.scripted.Row(20)),
                "Another VELTRA (process unknown) is working on ALLUSERS.DAT");
      EXPECT_EQ(run.faulty.Calls(Operation::kWrite), 0);
      EXPECT_TRUE(ReadFileBytes(two) == before);
      EXPECT_EQ(LockFilesUnder(run.folder()), std::vector<fs::path>{LockBeside(two)});
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(locks_held, std::vector<fs::path>{LockBeside(two)});
      EXPECT_FALSE(ReadFileBytes(two) == before);
      EXPECT_TRUE(LockFilesUnder(run.folder()).empty());
    }
    EXPECT_TRUE(ReadFileBytes(one) == run.before);
  }
}

// The undo too: when the name leads, by the time the undo opens it, to the same file by
// another path (a hard link in another folder), whose lock another VELTRA holds, the undo
// writes nothing.
TEST(UserFileLock, TheUndoTakesTheLockOfTheFileItOpened) {
  BoardRun run;
  run.Write(MixedBoard());
  const TwoUserFiles files = MoveBehindALink(run, true);
  const fs::path journal = run.folder() / "run.vjournal";
  run.program().options.keep_journal = true;
  run.program().options.journal_file = journal.string();
  TypeMixedSelection(run);
  ASSERT_EQ(run.Run(), 0);
  const std::string after_run = ReadFileBytes(files.one);

  BoardRun undo(run.folder());
  std::unique_ptr<platform::LockFile> other;
  LeadTheNameToTheSecondBeforeTheOpen(undo, files, &other);
  CommandLine command;
  command.request = CommandRequest::kUndo;
  command.undo_journal = journal.string();
  command.no_journal = true;
  CommandResult result = RunCommand(undo, command);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(Unwrapped(result.err).find("another VELTRA, process unknown, is working on"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(undo.faulty.Calls(Operation::kWrite), 0);
  EXPECT_TRUE(ReadFileBytes(files.one) == after_run);
}

// Where the board's folder cannot take the lock file (here: its name, the user file's name
// and a suffix, would be too long), the lock is in the state folder, and the summary says
// what that does not keep off.
TEST(UserFileLock, WhereTheFolderCannotTakeItTheLockIsInTheStateFolder) {
  TemporaryFolder state;
  TemporaryFolder board;
  BoardRun run(board.path(), StateFolderEnvironment(state.path()));
  run.Write(MixedBoard());
  const fs::path long_name = run.File(std::string(250, 'u').c_str());
  fs::rename(run.File("ALLUSERS.DAT"), long_name);
  fs::create_symlink(long_name, run.File("ALLUSERS.DAT"));
  std::vector<fs::path> held;
  run.scripted.host.HoldAt(HoldPhase::kPass, 5, [&] { held = LockFilesUnder(state.path()); });
  TypeMixedSelection(run);
  int status = run.Run();
  EXPECT_EQ(status, 0);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].parent_path(), JournalFolderIn(state.path()));
  EXPECT_NE(Unwrapped(RunSummary(run.program(), status))
                .find("veltra: the folder of the user file cannot take VELTRA's lock file (File "
                      "name too long): the lock is " +
                      held[0].string() +
                      ", which keeps off this user's other VELTRAs but not those of other users\n"),
            std::string::npos)
      << RunSummary(run.program(), status);
  EXPECT_TRUE(LockFilesUnder(state.path()).empty());
  EXPECT_TRUE(LockFilesUnder(board.path()).empty());
}

// What only reads the board takes no lock: a listing, the journals' listing, a dry run. A
// batch run takes one, and so does an undo.
TEST(UserFileLock, OnlyRunsThatMayWriteTheUserFileTakeIt) {
  struct Command {
    const char* what;
    CommandRequest request;
    bool dry_run;
    bool locks;
  };
  const Command commands[] = {
      {"--list", CommandRequest::kList, false, false},
      {"--journals", CommandRequest::kJournals, false, false},
      {"a dry run", CommandRequest::kBatch, true, false},
      {"a batch run", CommandRequest::kBatch, false, true},
      {"an undo", CommandRequest::kUndo, false, true},
  };
  TemporaryFolder state;
  for (const Command& command : commands) {
    SCOPED_TRACE(command.what);
    TemporaryFolder board;
    BoardRun run(board.path(), StateFolderEnvironment(state.path()));
    run.Write(MixedBoard());
    CommandLine line = BatchCommand("Normal", "?,X", "Z");
    line.request = command.request;
    line.dry_run = command.dry_run;
    RunCommand(run, line);
    EXPECT_EQ(run.faulty_journal.Calls(JournalCall::kLock) > 0, command.locks);
    EXPECT_TRUE(LockFilesUnder(run.folder()).empty());
  }
}

}  // namespace
}  // namespace veltra::testkit
