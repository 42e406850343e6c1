// The built program in a pseudo-terminal on a large sample board while another node of the
// board, a process of its own, works on the user file: it cuts the file, replaces it, races
// the pass to the protocol bytes or holds a lock on the whole file, each at a chosen record;
// or the board is hostile from the start (a user file that is not a file, a NUL in the
// user-file folder). Each run is judged by its exit status, its last screen and the user
// file's bytes as the independent reader sees them: never longer than the other node left it,
// only byte 411 of picked records changed, no change of the other node lost that the pass
// could see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "board_node.hpp"
#include "built_programs.hpp"
#include "file_bytes.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "scratch_folder.hpp"
#include "terminal_session.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;
using testing::LastRewritten;
using testing::PickedRecords;
using testing::RewrittenThrough;
using namespace std::chrono_literals;

constexpr std::int64_t kUsers = kSanitized ? 30'000 : 100'000;
constexpr std::size_t kProtocol = 411;
constexpr std::uint8_t kYmodem = 4;
// At most this many updates can go to a replaced file before the pass sees it.
constexpr int kRewritesBetweenNameChecks = 64;

class LiveBoardSession : public ::testing::Test {
 protected:
  void WriteBoard(std::uint16_t record_length = 512) {
    record_length_ = record_length;
    user_file_ = WriteSampleBoard(folder_.path(), kUsers, record_length);
    before_ = testing::ReadFileBytes(user_file_);
    picked_ = PickedRecords(before_, record_length_, SampleSelection());
    ASSERT_GT(picked_.size(), 1000u);
  }

  std::int64_t ProtocolOffset(std::int64_t record) const {
    return record * static_cast<std::int64_t>(record_length_) +
           static_cast<std::int64_t>(kProtocol);
  }
  // The picked record a share of the way through the pass.
  std::int64_t PickedAt(double share) const {
    return picked_[static_cast<std::size_t>(static_cast<double>(picked_.size()) * share)];
  }
  // How many picked records hold the replacement in the file: the pass's progress.
  std::int64_t RewrittenCount(int fd) const {
    std::size_t low = 0;
    std::size_t high = picked_.size();
    while (low < high) {
      std::size_t middle = (low + high) / 2;
      unsigned char code = 0;
      if (::pread(fd, &code, 1, static_cast<off_t>(ProtocolOffset(picked_[middle]))) == 1 &&
          code == SampleSelection().replacement) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return static_cast<std::int64_t>(low);
  }
  std::int64_t PickedBefore(std::int64_t record) const {
    return std::count_if(picked_.begin(), picked_.end(),
                         [&](std::int64_t n) { return n < record; });
  }

  // For a node's work: opens the user file, says it is ready, and waits until the pass has
  // rewritten the watched record; the node's descriptor of the file.
  platform::OwnedDescriptor OpenAndAwaitThePassAt(int ready, std::int64_t watched) const;

  // Ends a run that shows an error report: once row 20 holds the text, a key ends the wait.
  std::optional<testing::ExitStatus> EndReport(testing::PtyTerminal& terminal,
                                               const std::string& text) {
    EXPECT_TRUE(terminal.WaitForText(20, text, 30000ms)) << terminal.screen().RowText(20);
    EXPECT_TRUE(terminal.WaitForText(22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<", 2000ms));
    terminal.Send("x");
    std::optional<testing::ExitStatus> status = terminal.WaitForExit(10000ms);
    EXPECT_TRUE(terminal.ModesAsFound());
    return status;
  }

  testing::TemporaryFolder folder_{testing::FolderPlace::kMemoryIfPossible};
  std::uint16_t record_length_ = 512;
  fs::path user_file_;
  std::string before_;
  std::vector<std::int64_t> picked_;
};

platform::OwnedDescriptor OpenForNode(const fs::path& file) {
  return platform::OwnedDescriptor(::open(file.c_str(), O_RDWR | O_CLOEXEC));
}

void Ready(int ready) {
  if (::write(ready, "r", 1) != 1) throw std::runtime_error("ready");
}

Clock::time_point Deadline() {
  return Clock::now() + 60s;
}

platform::OwnedDescriptor LiveBoardSession::OpenAndAwaitThePassAt(int ready,
                                                                  std::int64_t watched) const {
  platform::OwnedDescriptor file = OpenForNode(user_file_);
  Ready(ready);
  if (!AwaitByte(file.get(), ProtocolOffset(watched), SampleSelection().replacement, Deadline())) {
    throw std::runtime_error("the pass never reached the record");
  }
  return file;
}

struct Truncation {
  std::uint16_t record_length;
  std::size_t kept_of_record;  // bytes of the cut record that stay
};

// Once the pass has rewritten the picked record a tenth of the way in, the node holds the
// program still and cuts the file inside a picked record half way between the pass and the
// end: the pass ends there with a report, the file as the node left it, every picked record
// before the cut rewritten and none after.
TEST_F(LiveBoardSession, AUserFileCutDuringThePassIsNotGrownAndTheRunEndsInAReport) {
  const Truncation cases[] = {
      {512, 200},
      // The record without its protocol byte: writing that byte would grow the file by one.
      {412, kProtocol},
  };
  for (const Truncation& c : cases) {
    SCOPED_TRACE("record length " + std::to_string(c.record_length));
    WriteBoard(c.record_length);
    const std::int64_t watched = PickedAt(0.1);
    const fs::path cut_at = folder_.path() / "cut-record.txt";
    TerminalSession session(folder_.path());
    ASSERT_TRUE(session.ReachMenu());
    const pid_t program = session.terminal().pid();
    BoardNode node([&](int ready) {
      platform::OwnedDescriptor file = OpenAndAwaitThePassAt(ready, watched);
      HeldStill still(program);
      std::size_t done = static_cast<std::size_t>(RewrittenCount(file.get()));
      if (done == picked_.size()) throw std::runtime_error("the pass ended before it was held");
      std::int64_t record = picked_[done + (picked_.size() - done) / 2];
      off_t cut =
          static_cast<off_t>(record * c.record_length) + static_cast<off_t>(c.kept_of_record);
      if (::ftruncate(file.get(), cut) != 0) throw std::runtime_error("cut");
      std::ofstream(cut_at) << record;
    });
    ASSERT_TRUE(node.AwaitReady(5000ms));
    session.StartPass();
    ASSERT_EQ(node.Wait(60000ms), 0);
    std::int64_t cut_record = 0;
    std::ifstream(cut_at) >> cut_record;
    const std::size_t cut =
        static_cast<std::size_t>(cut_record) * c.record_length + c.kept_of_record;
    std::string shrank =
        "ALLUSERS.DAT shrank during the pass: " + std::to_string(PickedBefore(cut_record)) +
        " records updated";
    EXPECT_EQ(EndReport(session.terminal(), shrank), (testing::ExitStatus{1, 0}));
    std::string after = testing::ReadFileBytes(user_file_);
    EXPECT_EQ(after.size(), cut);
    EXPECT_TRUE(RewrittenThrough(before_.substr(0, cut), after, c.record_length, SampleSelection(),
                                 cut_record - 1));
    if (HasFailure()) return;
  }
}

// Once the pass has rewritten the picked record a third of the way in, the node holds the
// program still and renames its own copy of the file over ALLUSERS.DAT. The program stops writing
// at its next check and says how many updates went to the old file; the new file is as the node
// made it.
TEST_F(LiveBoardSession, AUserFileReplacedByARenameStopsTheWritesAndTheRunEndsInAReport) {
  WriteBoard();
  const std::int64_t watched = PickedAt(0.33);
  platform::OwnedDescriptor old_file(::open(user_file_.c_str(), O_RDONLY | O_CLOEXEC));
  // The other node's own version of the file, saved as many tools save a file: written in
  // full under another name, then renamed over the old one.
  const fs::path saved = folder_.path() / "NEW.DAT";
  fs::copy_file(user_file_, saved);
  const fs::path at_rename = folder_.path() / "at-rename.txt";
  TerminalSession session(folder_.path());
  ASSERT_TRUE(session.ReachMenu());
  const pid_t program = session.terminal().pid();
  BoardNode node([&](int ready) {
    platform::OwnedDescriptor file = OpenAndAwaitThePassAt(ready, watched);
    HeldStill still(program);
    fs::rename(saved, user_file_);
    // How far the pass had come in the old file when it lost its name.
    std::ofstream(at_rename) << RewrittenCount(file.get());
  });
  ASSERT_TRUE(node.AwaitReady(5000ms));
  session.StartPass();
  testing::PtyTerminal& terminal = session.terminal();
  EXPECT_TRUE(terminal.WaitForText(20, "ALLUSERS.DAT was moved or replaced: up to ", 30000ms))
      << terminal.screen().RowText(20);
  std::string row = terminal.screen().RowText(20);
  std::size_t number_at = row.find("up to ") + 6;
  int reported = std::atoi(row.c_str() + number_at);
  EXPECT_NE(row.find(" updates went to the old file"), std::string::npos) << row;
  EXPECT_EQ(EndReport(terminal, "updates went to the old file"), (testing::ExitStatus{1, 0}));
  EXPECT_EQ(node.Wait(5000ms), 0);

  // The program never wrote to the new file.
  EXPECT_EQ(testing::ReadFileBytes(user_file_), before_);
  // The old file holds a leading run of rewrites that stops soon after the copy was made.
  std::string old_bytes(before_.size(), '\0');
  ASSERT_EQ(::pread(old_file.get(), old_bytes.data(), old_bytes.size(), 0),
            static_cast<ssize_t>(old_bytes.size()));
  std::int64_t in_old = LastRewritten(before_, old_bytes, record_length_);
  EXPECT_TRUE(RewrittenThrough(before_, old_bytes, record_length_, SampleSelection(), in_old));
  // Every update after the rename is counted in the report, and there are few.
  std::int64_t before_rename = 0;
  std::ifstream(at_rename) >> before_rename;
  std::int64_t after_rename = PickedBefore(in_old + 1) - before_rename;
  EXPECT_GE(reported, after_rename);
  EXPECT_LE(reported, kRewritesBetweenNameChecks);
  EXPECT_LT(in_old, picked_.back());
  EXPECT_GE(after_rename, 0);
  std::cout << before_rename << " updates when renamed over; writes stopped after record " << in_old
            << "; " << after_rename << " updates after the rename, " << reported << " reported\n";
}

// What the racing node did to one record.
struct RacedChange {
  std::int64_t record;
  std::uint8_t value;
  // Made while the pass had not reached the record, so that its second look sees the change.
  bool before_the_pass;
};

// The node keeps giving users just ahead of the pass another protocol, as the board's own
// programs would when a user changes it. Every change the pass could still see stays.
TEST_F(LiveBoardSession, ProtocolChangesJustAheadOfThePassAreNotOverwritten) {
  WriteBoard();
  const std::uint8_t replacement = SampleSelection().replacement;
  const fs::path log = folder_.path() / "changes.log";
  TerminalSession session(folder_.path());
  ASSERT_TRUE(session.ReachMenu());
  BoardNode node([&](int ready) {
    platform::OwnedDescriptor file = OpenForNode(user_file_);
    platform::OwnedDescriptor changes(
        ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The picked records the node has not changed: the pass rewrites them in file order.
    std::vector<std::int64_t> untouched = picked_;
    auto frontier = [&] {
      std::size_t low = 0;
      std::size_t high = untouched.size();
      while (low < high) {
        std::size_t middle = (low + high) / 2;
        unsigned char code = 0;
        if (::pread(file.get(), &code, 1, static_cast<off_t>(ProtocolOffset(untouched[middle]))) ==
                1 &&
            code == replacement) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      return low;
    };
    Ready(ready);
    // Waits for the pass to start, then changes the record two picked records ahead of it.
    AwaitByte(file.get(), ProtocolOffset(picked_.front()), replacement, Deadline());
    for (std::size_t at = frontier(); at + 2 < untouched.size(); at = frontier()) {
      std::int64_t record = untouched[at + 2];
      unsigned char value = kYmodem;
      if (::pwrite(file.get(), &value, 1, static_cast<off_t>(ProtocolOffset(record))) != 1) break;
      untouched.erase(untouched.begin() + static_cast<std::ptrdiff_t>(at + 2));
      std::size_t now = frontier();
      RacedChange change{record, value, now < untouched.size() && untouched[now] < record};
      if (::write(changes.get(), &change, sizeof change) != sizeof change) break;
    }
  });
  ASSERT_TRUE(node.AwaitReady(5000ms));
  session.StartPass();
  testing::PtyTerminal& terminal = session.terminal();
  EXPECT_TRUE(terminal.WaitForText(12, "Operation is complete", 60000ms));
  // Taken before the run ends: the summary written after it may scroll the screen.
  const std::string row = terminal.screen().RowText(12);
  const std::string row_14 = terminal.screen().RowText(14);
  EXPECT_EQ(terminal.WaitForExit(5000ms), (testing::ExitStatus{0, 0}));
  node.Stop();

  std::string after = testing::ReadFileBytes(user_file_);
  std::string raced = testing::ReadFileBytes(log);
  std::vector<RacedChange> changes(raced.size() / sizeof(RacedChange));
  std::memcpy(changes.data(), raced.data(), changes.size() * sizeof(RacedChange));
  ASSERT_GT(changes.size(), 10u);
  // The file before with every change the pass could see: the pass must have kept them all
  // and rewritten every other picked record. A change made as the pass reached its record may
  // land after the second look; those are counted, not judged.
  std::string expected = before_;
  int unseeable = 0;
  int lost_seeable = 0;
  for (const RacedChange& change : changes) {
    std::size_t at = static_cast<std::size_t>(ProtocolOffset(change.record));
    bool kept = static_cast<std::uint8_t>(after[at]) == change.value;
    if (change.before_the_pass) {
      expected[at] = static_cast<char>(change.value);
      if (!kept) ++lost_seeable;
    } else {
      ++unseeable;
      if (kept) expected[at] = static_cast<char>(change.value);
    }
  }
  EXPECT_EQ(lost_seeable, 0);
  EXPECT_TRUE(RewrittenThrough(expected, after, record_length_, SampleSelection(), INT64_MAX));
  // The count shown is of the records the pass rewrote: those that hold the replacement now,
  // and any that the node changed again after the pass had rewritten them.
  std::int64_t rewritten =
      static_cast<std::int64_t>(PickedRecords(expected, record_length_, SampleSelection()).size());
  std::size_t number_at = row.find("Operation is complete - ");
  ASSERT_NE(number_at, std::string::npos) << row;
  std::int64_t shown = std::atoll(row.c_str() + number_at + 24);
  EXPECT_GE(shown, rewritten);
  EXPECT_LE(shown, rewritten + unseeable);
  std::cout << changes.size() << " changes by the other node, " << unseeable
            << " made as the pass reached their record; row 14: " << row_14 << "\n";
}

// POSIX record locks are advisory: the program neither takes nor honours them, and a node
// holding a write lock on the whole file does not stop the pass, which rewrites every picked
// record as without it.
TEST_F(LiveBoardSession, AWholeFileLockHeldByAnotherNodeDoesNotStopThePass) {
  WriteBoard();
  TerminalSession session(folder_.path());
  ASSERT_TRUE(session.ReachMenu());
  BoardNode node([&](int ready) {
    platform::OwnedDescriptor file = OpenForNode(user_file_);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_SETLK, &whole) != 0) throw std::runtime_error("lock");
    Ready(ready);
    ::pause();
  });
  ASSERT_TRUE(node.AwaitReady(5000ms));
  // The lock is there for everyone else to see.
  {
    platform::OwnedDescriptor probe(::open(user_file_.c_str(), O_RDWR | O_CLOEXEC));
    struct flock asked {};
    asked.l_type = F_WRLCK;
    asked.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(probe.get(), F_GETLK, &asked), 0);
    EXPECT_EQ(asked.l_type, F_WRLCK);
  }
  session.StartPass();
  EXPECT_TRUE(session.terminal().WaitForText(
      12, "Operation is complete - " + std::to_string(picked_.size()) + " user records", 60000ms));
  EXPECT_EQ(session.terminal().WaitForExit(5000ms), (testing::ExitStatus{0, 0}));
  node.Stop();
  EXPECT_TRUE(RewrittenThrough(before_, testing::ReadFileBytes(user_file_), record_length_,
                               SampleSelection(), picked_.back()));
}

struct SpecialUserFile {
  const char* what;
  std::function<void(const fs::path&)> make;
};

// A user file that is not a regular file is refused before the lists, with nothing read from
// it as records.
TEST_F(LiveBoardSession, AUserFileThatIsNotARegularFileIsRefusedAtTheStart) {
  const SpecialUserFile cases[] = {
      {"a link to /dev/urandom",
       [](const fs::path& file) { fs::create_symlink("/dev/urandom", file); }},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
  };
  WriteBoard();
  for (const SpecialUserFile& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(user_file_);
    c.make(user_file_);
    testing::PtyTerminal terminal(testing::built::kVeltra, [&] {
      testing::SpawnOptions options;
      options.directory = folder_.path().string();
      options.environment.push_back("PATH=/nonexistent");
      return options;
    }());
    EXPECT_EQ(EndReport(terminal, "ALLUSERS.DAT is not a regular file"),
              (testing::ExitStatus{1, 0}));
    EXPECT_EQ(terminal.screen().RowText(8).find("Please tag"), std::string::npos);
  }
}

// A NUL in the user-file folder would make the host name end early: here it would name
// precious.db, a copy of the user file, which the pass would rewrite.
TEST_F(LiveBoardSession, ANulInTheUserFolderMakesTheConfigurationUnusable) {
  WriteBoard();
  const fs::path precious = folder_.path() / "precious.db";
  fs::copy_file(user_file_, precious);
  std::string folder = folder_.path().string() + "/precious.db" + std::string(1, '\0') + "/";
  ASSERT_LE(folder.size(), 60u);
  {
    std::fstream configuration(folder_.path() / "MAKEWILD.DAT",
                               std::ios::binary | std::ios::in | std::ios::out);
    configuration.seekp(163);
    configuration.put(static_cast<char>(folder.size()));
    configuration.write(folder.data(), static_cast<std::streamsize>(folder.size()));
    ASSERT_TRUE(configuration.good());
  }
  TerminalSession session(folder_.path());
  EXPECT_EQ(EndReport(session.terminal(), "ERROR reading MAKEWILD.DAT"),
            (testing::ExitStatus{1, 0}));
  EXPECT_EQ(testing::ReadFileBytes(precious), before_);
  EXPECT_EQ(testing::ReadFileBytes(user_file_), before_);
}

}  // namespace
}  // namespace veltra::proof
