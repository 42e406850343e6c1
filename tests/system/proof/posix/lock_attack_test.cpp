// The lock against a second VELTRA under attack by another user of the machine, the built
// program run as two users (setpriv, from a suite that runs as the superuser; skipped
// otherwise): the SysOp, who owns the board, and a neighbour who can read it but not write
// it. What the neighbour could not make is planted by the superuser on its behalf. In no case
// is a byte written outside the user file's protocol bytes and the journal, a run that ended
// leaves no lock file behind, and the SysOp's run is never held off by the neighbour.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "terminal_session.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/lock_files.hpp"
#include "testkit/checks/posix/path_fingerprint.hpp"
#include "testkit/held_build.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kSysop = 4242;
constexpr uid_t kNeighbour = 4343;
constexpr std::size_t kRecord = 512;
constexpr std::size_t kProtocolByte = 411;

void Own(const fs::path& path, uid_t user, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// Whether two user files differ only in protocol bytes.
bool OnlyProtocolBytesDiffer(const std::string& before, const std::string& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t at = 0; at < before.size(); ++at) {
    if (before[at] != after[at] && (at < kRecord || at % kRecord != kProtocolByte)) return false;
  }
  return true;
}

struct Paths {
  fs::path lock;       // where the SysOp's VELTRA keeps its lock
  fs::path user_file;  // the board's ALLUSERS.DAT
  fs::path other;      // a file of the neighbour's
};

class LockAttacks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists(kSetpriv)) {
      GTEST_SKIP() << "the lock attacks run as two users, which needs the superuser and "
                      "setpriv: skipped";
    }
    Own(folder_.path(), 0, 0755);
    user_file_ = WriteSampleBoard(board_, 200);
    pristine_ = testkit::ReadFileBytes(user_file_);
    Own(board_, kSysop, 0755);
    for (const auto& entry : fs::directory_iterator(board_)) Own(entry.path(), kSysop, 0644);
    const std::pair<fs::path, uid_t> state_folders[] = {{sysop_state_, kSysop},
                                                        {neighbour_state_, kNeighbour}};
    for (const auto& [state, user] : state_folders) {
      fs::create_directories(state / "veltra");
      Own(state, user, 0700);
      Own(state / "veltra", user, 0700);
    }
    testkit::WriteFileBytes(other_, "the neighbour's own bytes");
    Own(other_, kNeighbour, 0644);
    struct stat user_file {};
    ASSERT_EQ(::stat(user_file_.c_str(), &user_file), 0);
    in_state_folder_ = sysop_state_ / "veltra" /
                       ("veltra-" + std::to_string(user_file.st_dev) + "-" +
                        std::to_string(user_file.st_ino) + ".lock");
    // Where an older VELTRA kept its lock: one left there by such a run on a file that had
    // this inode before is no concern of this one's, so long as it stays as it is.
    in_tmp_ = "/tmp/veltra-" + std::to_string(user_file.st_dev) + "-" +
              std::to_string(user_file.st_ino) + ".lock";
    in_tmp_before_ = testkit::PathFingerprint(in_tmp_);
  }

  static std::vector<std::string> As(uid_t user, const std::string& program,
                                     std::vector<std::string> arguments) {
    std::vector<std::string> line = {"--reuid=" + std::to_string(user),
                                     "--regid=" + std::to_string(user), "--clear-groups", "--",
                                     program};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
  }
  std::vector<std::string> Environment(uid_t user) const {
    const fs::path& state = user == kNeighbour ? neighbour_state_ : sysop_state_;
    return {"PATH=/usr/bin:/bin", "XDG_STATE_HOME=" + state.string()};
  }
  testkit::ProcessRun Veltra(uid_t user, std::vector<std::string> arguments) const {
    return testkit::RunProcess(kSetpriv, As(user, testkit::built::kVeltra, std::move(arguments)),
                               "/", Environment(user));
  }
  testkit::ProcessRun Batch(uid_t user) const {
    return Veltra(user, {"--board", board_.string(), "--levels", "New User,Normal", "--protocols",
                         "S", "--to", "Z"});
  }
  // A batch run of the test build, held still at record 50 of its pass (or dry run).
  testkit::BackgroundProcess HeldBatch(uid_t user, bool dry_run = false) const {
    std::vector<std::string> arguments = {
        "--board", board_.string(), "--levels", "New User,Normal", "--protocols", "S", "--to", "Z"};
    if (dry_run) arguments.push_back("--dry-run");
    std::vector<std::string> environment = Environment(user);
    environment.push_back(testkit::HoldAtVariable(HoldPhase::kPass, 50));
    return testkit::BackgroundProcess(kSetpriv, As(user, testkit::built::kVeltraHeld, arguments),
                                      "/", environment);
  }

  // Every lock file where a VELTRA of either user could have left one.
  std::vector<fs::path> LockFilesLeft() const {
    std::vector<fs::path> found;
    for (const fs::path& folder : {board_, sysop_state_, neighbour_state_}) {
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".veltra-lock") || name.ends_with(".lock"))
          found.push_back(entry.path());
      }
    }
    if (testkit::PathFingerprint(in_tmp_) != in_tmp_before_) found.push_back(in_tmp_);
    return found;
  }

  testkit::TemporaryFolder folder_;
  fs::path board_ = folder_.path() / "board";
  fs::path sysop_state_ = folder_.path() / "sysop-state";
  fs::path neighbour_state_ = folder_.path() / "neighbour-state";
  fs::path other_ = folder_.path() / "neighbour-file";
  fs::path user_file_;
  fs::path in_state_folder_;
  fs::path in_tmp_;
  std::string in_tmp_before_;
  std::string pristine_;
};

struct Attack {
  const char* what;
  // The board's folder is not the SysOp's to write, so the lock is in its state folder.
  bool board_folder_refuses;
  void (*plant)(const Paths&);  // as the superuser, at the lock's path
  const char* reason;  // what the SysOp's refusal says the file is; nullptr: the run goes ahead
};

void HardLinkToUserFile(const Paths& at) {
  fs::create_hard_link(at.user_file, at.lock);
}
void HardLinkToOther(const Paths& at) {
  fs::create_hard_link(at.other, at.lock);
}
void SymlinkToUserFile(const Paths& at) {
  fs::create_symlink(at.user_file, at.lock);
  Own(at.lock, kNeighbour, 0);
}
void SymlinkToOther(const Paths& at) {
  fs::create_symlink(at.other, at.lock);
  Own(at.lock, kNeighbour, 0);
}
void Fifo(const Paths& at) {
  ASSERT_EQ(::mkfifo(at.lock.c_str(), 0666), 0);
  Own(at.lock, kNeighbour, 0666);
}
void Folder(const Paths& at) {
  fs::create_directory(at.lock);
  Own(at.lock, kNeighbour, 0777);
}
void NeighboursFile(const Paths& at) {
  testkit::WriteFileBytes(at.lock, "");
  Own(at.lock, kNeighbour, 0600);
}
void Nothing(const Paths&) {}

constexpr const char* kHardLink = "a file with 2 names (a hard link)";
const Attack kAttacks[] = {
    {"HardLinkToTheUserFile", false, HardLinkToUserFile, kHardLink},
    {"HardLinkToAnotherUsersFile", false, HardLinkToOther, kHardLink},
    {"SymbolicLinkToTheUserFile", false, SymlinkToUserFile, "a symbolic link"},
    {"SymbolicLinkToAnotherUsersFile", false, SymlinkToOther, "a symbolic link"},
    {"Fifo", false, Fifo, "a FIFO"},
    {"Folder", false, Folder, "a folder"},
    {"FileOfAnotherUser", false, NeighboursFile, "a file of another user (user id 4343)"},
    {"InTheStateFolderNothing", true, Nothing, nullptr},
    {"InTheStateFolderHardLinkToTheUserFile", true, HardLinkToUserFile, kHardLink},
    {"InTheStateFolderHardLinkToAnotherUsersFile", true, HardLinkToOther, kHardLink},
    {"InTheStateFolderSymbolicLinkToTheUserFile", true, SymlinkToUserFile, "a symbolic link"},
    {"InTheStateFolderFifo", true, Fifo, "a FIFO"},
    {"InTheStateFolderFileOfAnotherUser", true, NeighboursFile,
     "a file of another user (user id 4343)"},
};

class LockAttackTable : public LockAttacks, public ::testing::WithParamInterface<Attack> {};

// The SysOp's batch run with the thing planted at its lock's path: refused, naming it, with
// the thing, what it leads to and the user file as they were; or, with nothing planted, done,
// and where the lock was kept said.
TEST_P(LockAttackTable, LeavesEveryFileButTheProtocolBytesAndTheJournalAsItWas) {
  const Attack& attack = GetParam();
  if (attack.board_folder_refuses) Own(board_, 0, 0755);
  const Paths at{attack.board_folder_refuses ? in_state_folder_
                                             : fs::path(user_file_.string() + ".veltra-lock"),
                 user_file_, other_};
  attack.plant(at);
  const std::string planted = testkit::PathFingerprint(at.lock);
  const std::string other = testkit::PathFingerprint(other_);

  testkit::ProcessRun run = Batch(kSysop);
  const std::string said = testkit::Unwrapped(run.out + run.err);
  if (attack.reason != nullptr) {
    EXPECT_EQ(run.exit_code, 1) << said;
    EXPECT_NE(said.find("the lock file " + at.lock.string() + " is " + attack.reason +
                        ", not VELTRA's own file; it was left untouched"),
              std::string::npos)
        << said;
    EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);
    EXPECT_TRUE(fs::is_empty(sysop_state_ / "veltra") || attack.board_folder_refuses);
  } else {
    EXPECT_EQ(run.exit_code, 0) << said;
    EXPECT_NE(said.find("the lock is " + in_state_folder_.string() +
                        ", which keeps off this user's other VELTRAs but not those of other "
                        "users"),
              std::string::npos)
        << said;
    EXPECT_TRUE(OnlyProtocolBytesDiffer(pristine_, testkit::ReadFileBytes(user_file_)));
  }
  EXPECT_EQ(testkit::PathFingerprint(at.lock), planted);
  EXPECT_EQ(testkit::PathFingerprint(other_), other);
  std::vector<fs::path> left = LockFilesLeft();
  std::erase(left, at.lock);
  EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(Planted, LockAttackTable, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return std::string(info.param.what); });

// A neighbour who cannot write the board cannot make the lock file, and nothing the neighbour
// can do holds the SysOp's run off: an flock on the user file, a dry run held in its pass, a
// listing (which reads the board), a run of its own (refused: the user file is not its to
// write).
TEST_F(LockAttacks, ANeighbourWhoCannotWriteTheBoardHoldsNoSysopOff) {
  const fs::path beside = user_file_.string() + ".veltra-lock";
  testkit::ProcessRun made = testkit::RunProcess(
      kSetpriv, As(kNeighbour, "/usr/bin/touch", {beside.string()}), "/", Environment(kNeighbour));
  EXPECT_NE(made.exit_code, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(beside)));

  testkit::ProcessRun listing = Veltra(kNeighbour, {"--list", "--board", board_.string()});
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  EXPECT_NE(listing.out.find("level\t"), std::string::npos) << listing.out;
  testkit::ProcessRun own = Batch(kNeighbour);
  EXPECT_EQ(own.exit_code, 1);
  EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == pristine_);

  {
    // The neighbour's shell takes the flock on a descriptor of its own, then stops itself.
    const std::string hold = "exec 3<'" + user_file_.string() + "'; flock -x 3; kill -STOP $$";
    testkit::BackgroundProcess flocked(kSetpriv, As(kNeighbour, "/bin/sh", {"-c", hold}), "/",
                                       Environment(kNeighbour));
    ASSERT_TRUE(flocked.AwaitHeld());
    testkit::BackgroundProcess dry_run = HeldBatch(kNeighbour, true);
    ASSERT_TRUE(dry_run.AwaitHeld());
    testkit::ProcessRun run = Batch(kSysop);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    dry_run.Release();
    EXPECT_EQ(dry_run.Wait(), 0);
  }
  EXPECT_TRUE(OnlyProtocolBytesDiffer(pristine_, testkit::ReadFileBytes(user_file_)));
  EXPECT_FALSE(testkit::ReadFileBytes(user_file_) == pristine_);
  std::vector<fs::path> left = LockFilesLeft();
  EXPECT_TRUE(left.empty()) << left.front();
}

// A VELTRA killed in its pass, the SysOp's or the superuser's, leaves its lock file; while it
// is held a second VELTRA of the SysOp refuses, naming the process; once it is killed the next
// VELTRA on the file takes the file over, and when that run has ended none is left.
TEST_F(LockAttacks, AKilledVeltrasLockFileIsTakenOverAndRemovedByTheNext) {
  const fs::path beside = user_file_.string() + ".veltra-lock";
  for (uid_t killed : {kSysop, uid_t{0}}) {
    SCOPED_TRACE("killed VELTRA of user " + std::to_string(killed));
    testkit::WriteFileBytes(user_file_, pristine_);
    {
      testkit::BackgroundProcess first = HeldBatch(killed);
      ASSERT_TRUE(first.AwaitHeld());
      testkit::ProcessRun second = Batch(kSysop);
      EXPECT_EQ(second.exit_code, 1);
      EXPECT_NE(testkit::Unwrapped(second.err)
                    .find("another VELTRA, process " + std::to_string(first.pid())),
                std::string::npos)
          << second.err;
      EXPECT_EQ(first.End(SIGKILL), -1);
    }
    struct stat left {};
    ASSERT_EQ(::lstat(beside.c_str(), &left), 0);
    EXPECT_EQ(left.st_size, 0);
    EXPECT_EQ(left.st_uid, kSysop);
    EXPECT_EQ(left.st_mode & 07777, 0600u);
    testkit::ProcessRun next = Batch(kSysop);
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_TRUE(OnlyProtocolBytesDiffer(pristine_, testkit::ReadFileBytes(user_file_)));
    std::vector<fs::path> remaining = LockFilesLeft();
    EXPECT_TRUE(remaining.empty()) << remaining.front();
  }
}

}  // namespace
}  // namespace veltra::proof
