// The built program in a pseudo-terminal on a large sample board while another node of the
// board, a process with descriptors of its own, works on the user file: with the test build's
// pass held at a chosen record it cuts the file, replaces it or changes protocol bytes around
// the pass; or it holds a lock on the whole file; or the board is hostile from the start (a user
// file that is not a file, a NUL in the user-file folder). Each run is judged by its exit status,
// its last screen and the user file's bytes as the independent reader sees them: never longer than
// the other node left it, only byte 411 of picked records changed, no change of the other node lost
// that the pass could see.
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
#include "held_records.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "terminal_session.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra::proof {
namespace {

namespace fs = std::filesystem;
using testkit::LastRewritten;
using testkit::PickedRecords;
using testkit::RewrittenThrough;
using namespace std::chrono_literals;

// Hundreds of picked records among 20 000, over more than one of the pass's windows.
constexpr std::int64_t kUsers = 20'000;
constexpr std::size_t kProtocol = 411;
constexpr std::uint8_t kYmodem = 4;
// At most this many updates can go to a replaced file before the pass sees it.
constexpr std::size_t kRewritesBetweenNameChecks = 64;

class LiveBoardSession : public ::testing::Test {
 protected:
  void WriteBoard(std::uint16_t record_length = 512) {
    record_length_ = record_length;
    user_file_ = WriteSampleBoard(folder_.path(), kUsers, record_length);
    before_ = testkit::ReadFileBytes(user_file_);
    picked_ = PickedRecords(before_, record_length_, SampleSelection());
    ASSERT_GT(picked_.size(), 500u);
  }

  std::int64_t ProtocolOffset(std::int64_t record) const {
    return record * static_cast<std::int64_t>(record_length_) +
           static_cast<std::int64_t>(kProtocol);
  }
  // The picked record a share of the way through the pass.
  std::int64_t PickedAt(double share) const {
    return picked_[static_cast<std::size_t>(static_cast<double>(picked_.size()) * share)];
  }
  std::int64_t PickedBefore(std::int64_t record) const {
    return proof::PickedBefore(picked_, record);
  }

  // A session of the test build taken to the menu, the pass started and held at `record`.
  ::testing::AssertionResult HoldThePassAt(std::optional<TerminalSession>& session,
                                           std::int64_t record) {
    session.emplace(folder_.path(), record);
    if (auto reached = session->ReachMenu(); !reached) return reached;
    session->StartPass();
    if (!session->terminal().WaitUntilHeld()) {
      return ::testing::AssertionFailure() << "the pass did not come to record " << record;
    }
    return ::testing::AssertionSuccess();
  }

  // Ends a run that shows an error report: once row 20 holds the text, a key ends the wait.
  std::optional<testkit::ExitStatus> EndReport(testkit::PtyTerminal& terminal,
                                               const std::string& text) {
    EXPECT_TRUE(terminal.WaitForText(20, text, 30000ms)) << terminal.screen().RowText(20);
    EXPECT_TRUE(terminal.WaitForText(22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<", 2000ms));
    terminal.Send("x");
    std::optional<testkit::ExitStatus> status = terminal.WaitForExit(10000ms);
    EXPECT_TRUE(terminal.ModesAsFound());
    return status;
  }

  testkit::TemporaryFolder folder_{testkit::FolderPlace::kMemoryIfPossible};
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

struct Truncation {
  std::uint16_t record_length;
  std::size_t kept_of_record;  // bytes of the cut record that stay
};

// With the pass held at the picked record a tenth of the way in, another node cuts the file
// inside a picked record half way between there and the end: the pass ends at the cut with a
// report, the file as the node left it, every picked record before the cut rewritten and none
// after.
TEST_F(LiveBoardSession, AUserFileCutDuringThePassIsNotGrownAndTheRunEndsInAReport) {
  const Truncation cases[] = {
      {512, 200},
      // The record without its protocol byte: writing that byte would grow the file by one.
      {412, kProtocol},
  };
  for (const Truncation& c : cases) {
    SCOPED_TRACE("record length " + std::to_string(c.record_length));
    WriteBoard(c.record_length);
    const std::int64_t held_at = PickedAt(0.1);
    std::optional<TerminalSession> session;
    ASSERT_TRUE(HoldThePassAt(session, held_at));
    const std::size_t done = static_cast<std::size_t>(PickedBefore(held_at));
    const std::int64_t cut_record = picked_[done + (picked_.size() - done) / 2];
    const std::size_t cut =
        static_cast<std::size_t>(cut_record) * c.record_length + c.kept_of_record;
    {
      platform::OwnedDescriptor node = OpenForNode(user_file_);
      ASSERT_EQ(::ftruncate(node.get(), static_cast<off_t>(cut)), 0);
    }
    session->terminal().Release();
    std::string shrank =
        "ALLUSERS.DAT shrank during the pass: " + std::to_string(PickedBefore(cut_record)) +
        " records updated";
    EXPECT_EQ(EndReport(session->terminal(), shrank), (testkit::ExitStatus{1, 0}));
    std::string after = testkit::ReadFileBytes(user_file_);
    EXPECT_EQ(after.size(), cut);
    EXPECT_TRUE(RewrittenThrough(before_.substr(0, cut), after, c.record_length, SampleSelection(),
                                 cut_record - 1));
    if (HasFailure()) return;
  }
}

// With the pass held at a picked record, another node renames its own copy of the file over
// ALLUSERS.DAT. The program stops writing at its next check of the name (before every 64th
// update) and says that up to 64 updates went to the old file; the updates after the rename
// are those up to that check, and the new file is as the node made it. Held just at a check,
// not one update goes to the old file after the rename; held just after one, 63 do.
TEST_F(LiveBoardSession, AUserFileReplacedByARenameStopsTheWritesAndTheRunEndsInAReport) {
  WriteBoard();
  const std::size_t third = picked_.size() / 3;
  for (std::size_t held_index :
       {kRewritesBetweenNameChecks, kRewritesBetweenNameChecks + 1, third}) {
    const std::int64_t held_at = picked_[held_index];
    SCOPED_TRACE("renamed with the pass held at record " + std::to_string(held_at));
    testkit::WriteFileBytes(user_file_, before_);
    platform::OwnedDescriptor old_file(::open(user_file_.c_str(), O_RDONLY | O_CLOEXEC));
    // The other node's own version of the file, saved as many tools save a file: written in
    // full under another name, then renamed over the old one.
    const fs::path saved = folder_.path() / "NEW.DAT";
    fs::copy_file(user_file_, saved, fs::copy_options::overwrite_existing);
    std::optional<TerminalSession> session;
    ASSERT_TRUE(HoldThePassAt(session, held_at));
    fs::rename(saved, user_file_);
    session->terminal().Release();
    const std::string report = "ALLUSERS.DAT was moved or replaced: up to " +
                               std::to_string(kRewritesBetweenNameChecks) +
                               " updates went to the old file";
    EXPECT_EQ(EndReport(session->terminal(), report), (testkit::ExitStatus{1, 0}));

    // The program never wrote to the new file.
    EXPECT_EQ(testkit::ReadFileBytes(user_file_), before_);
    // The old file holds the picked records rewritten up to the check after the rename.
    std::string old_bytes(before_.size(), '\0');
    ASSERT_EQ(::pread(old_file.get(), old_bytes.data(), old_bytes.size(), 0),
              static_cast<ssize_t>(old_bytes.size()));
    const std::size_t check = (held_index + kRewritesBetweenNameChecks - 1) /
                              kRewritesBetweenNameChecks * kRewritesBetweenNameChecks;
    EXPECT_TRUE(RewrittenThrough(before_, old_bytes, record_length_, SampleSelection(),
                                 picked_[check] - 1));
    EXPECT_EQ(LastRewritten(before_, old_bytes, record_length_), picked_[check - 1]);
    if (HasFailure()) return;
  }
}

// With the pass held at a record, another node gives users around it another protocol, as the
// board's own programs would when a user changes it: the record in hand, the next two picked
// records ahead and the picked record just behind, already rewritten. Every change stays, and
// every other picked record is rewritten: the pass reads each record's byte again before it
// writes, so a change made after its first look is left alone.
TEST_F(LiveBoardSession, ProtocolChangesJustAheadOfThePassAreNotOverwritten) {
  WriteBoard();
  const std::uint8_t replacement = SampleSelection().replacement;
  for (std::size_t at : {std::size_t{1}, picked_.size() / 2, picked_.size() - 3}) {
    const std::int64_t held_at = picked_[at];
    SCOPED_TRACE("held at record " + std::to_string(held_at));
    testkit::WriteFileBytes(user_file_, before_);
    std::optional<TerminalSession> session;
    ASSERT_TRUE(HoldThePassAt(session, held_at));
    const std::int64_t ahead[] = {held_at, picked_[at + 1], picked_[at + 2]};
    const std::int64_t behind = picked_[at - 1];
    {
      platform::OwnedDescriptor node = OpenForNode(user_file_);
      for (std::int64_t record : {ahead[0], ahead[1], ahead[2], behind}) {
        const unsigned char value = kYmodem;
        ASSERT_EQ(::pwrite(node.get(), &value, 1, static_cast<off_t>(ProtocolOffset(record))), 1);
      }
    }
    session->terminal().Release();
    testkit::PtyTerminal& terminal = session->terminal();
    const std::string done = "Operation is complete - " + std::to_string(picked_.size() - 3) +
                             " user records were updated.";
    EXPECT_TRUE(terminal.WaitForText(12, done, 60000ms)) << terminal.screen().RowText(12);
    EXPECT_EQ(terminal.WaitForExit(5000ms), (testkit::ExitStatus{0, 0}));

    std::string expected = before_;
    for (std::int64_t record : picked_) {
      expected[static_cast<std::size_t>(ProtocolOffset(record))] = static_cast<char>(replacement);
    }
    for (std::int64_t record : {ahead[0], ahead[1], ahead[2], behind}) {
      expected[static_cast<std::size_t>(ProtocolOffset(record))] = static_cast<char>(kYmodem);
    }
    EXPECT_TRUE(testkit::ReadFileBytes(user_file_) == expected);
    if (HasFailure()) return;
  }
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
  EXPECT_EQ(session.terminal().WaitForExit(5000ms), (testkit::ExitStatus{0, 0}));
  node.Stop();
  EXPECT_TRUE(RewrittenThrough(before_, testkit::ReadFileBytes(user_file_), record_length_,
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
    testkit::PtyTerminal terminal(testkit::built::kVeltra, [&] {
      testkit::SpawnOptions options;
      options.directory = folder_.path().string();
      options.environment.push_back("PATH=/nonexistent");
      return options;
    }());
    EXPECT_EQ(EndReport(terminal, "ALLUSERS.DAT is not a regular file"),
              (testkit::ExitStatus{1, 0}));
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
            (testkit::ExitStatus{1, 0}));
  EXPECT_EQ(testkit::ReadFileBytes(precious), before_);
  EXPECT_EQ(testkit::ReadFileBytes(user_file_), before_);
}

}  // namespace
}  // namespace veltra::proof
