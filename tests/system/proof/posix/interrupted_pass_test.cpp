// The test build in a pseudo-terminal, held still as its update pass over a sample board
// comes to a chosen record (the edges of each part of the pass and records drawn at random),
// then killed, stopped by a signal or sent keys there, each time on a fresh copy of the user
// file. However the run ends, the file must be the file before with the protocol byte of a
// leading run of the picked records rewritten, and nothing else changed.
//
// A program that wrote whole records back, or records in another order than it reads them,
// would still pass a kill if its writes were atomic; one that wrote any byte but the protocol
// byte, wrote a record it had not picked, or held writes back and flushed them out of order
// fails RewrittenThrough after some kill.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

#include "held_records.hpp"
#include "terminal_session.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra::proof {
namespace {

using testkit::LastRewritten;
using testkit::PickedRecords;
using testkit::RewrittenThrough;

using namespace std::chrono_literals;

constexpr std::size_t kRecord = 512;  // the sample board's record length
// Hundreds of picked records among 20 000, over more than one of the pass's windows.
constexpr std::int64_t kUsers = 20'000;

class InterruptedPass : public ::testing::Test {
 protected:
  void SetUp() override {
    user_file_ = WriteSampleBoard(folder_.path(), kUsers);
    pristine_ = testkit::ReadFileBytes(user_file_);
    picked_ = PickedRecords(pristine_, kRecord, SampleSelection());
    ASSERT_GT(picked_.size(), 500u);
  }

  // Puts the user file back as it was written.
  void Restore() const {
    std::ofstream out(user_file_, std::ios::binary | std::ios::trunc);
    out.write(pristine_.data(), static_cast<std::streamsize>(pristine_.size()));
    ASSERT_TRUE(out.good());
  }

  // Runs to the menu, starts the pass and, once the program is held at `record`, sends the
  // signal and lets it go on; returns how the program ended, and leaves the file's state to
  // the caller. `ended` is shown the terminal once the program has ended.
  std::optional<testkit::ExitStatus> SignalledPass(
      int signal_number, std::int64_t record,
      const std::function<void(const testkit::PtyTerminal&)>& ended = {}) {
    Restore();
    TerminalSession session(folder_.path(), record);
    EXPECT_TRUE(session.ReachMenu());
    session.StartPass();
    if (!session.terminal().WaitUntilHeld()) {
      ADD_FAILURE() << "the pass did not come to record " << record;
      return std::nullopt;
    }
    session.terminal().Signal(signal_number);
    session.terminal().Release();
    std::optional<testkit::ExitStatus> status = session.terminal().WaitForExit(10000ms);
    if (ended) ended(session.terminal());
    if (signal_number != SIGKILL) {
      EXPECT_TRUE(session.terminal().ModesAsFound());
      EXPECT_TRUE(session.terminal().screen().cursor_visible());
    }
    return status;
  }

  // The file holds every picked record up to `through` rewritten and none after it.
  void ExpectRewrittenThrough(std::int64_t through) const {
    std::string after = testkit::ReadFileBytes(user_file_);
    EXPECT_TRUE(RewrittenThrough(pristine_, after, kRecord, SampleSelection(), through));
    EXPECT_EQ(LastRewritten(pristine_, after, kRecord), LastPickedBefore(picked_, through + 1));
  }

  testkit::TemporaryFolder folder_{testkit::FolderPlace::kMemoryIfPossible};
  std::filesystem::path user_file_;
  std::string pristine_;
  std::vector<std::int64_t> picked_;
};

// Killed (-9) with the pass held at a record: every picked record before it is rewritten,
// none from it on.
TEST_F(InterruptedPass, KilledAnywhereInThePassTheFileHoldsOnlyWholeRewrites) {
  std::string seed;
  for (std::int64_t record : RecordsToHoldAt(picked_, kUsers, 4, seed)) {
    SCOPED_TRACE("SIGKILL at record " + std::to_string(record) + "; " + seed);
    EXPECT_EQ(SignalledPass(SIGKILL, record), (testkit::ExitStatus{-1, SIGKILL}));
    ExpectRewrittenThrough(record - 1);
    if (HasFailure()) break;
  }
}

// The record number the progress display shows, 0 when the pass has not shown one.
std::int64_t ShownRecordNumber(const testkit::VirtualScreen& screen) {
  std::string row = screen.Text();
  std::size_t label = row.find("Record Number: ");
  if (label == std::string::npos) return 0;
  return std::strtoll(row.c_str() + label + 15, nullptr, 10);
}

// A stop signal that comes while the pass is held at a record lets that record be done, then
// closes the file and ends with 128 + 15, the terminal as it was found. The screen stays, and
// its progress display shows the record in hand (that one, or the last user before it when it
// holds none): every picked record up to it is rewritten and none after it. A program that stopped
// without writing the record in hand, or kept writes back and dropped them at the stop, fails here.
TEST_F(InterruptedPass, StoppedBySigtermThePassEndsAfterTheRecordInHand) {
  std::string seed;
  for (std::int64_t record : RecordsToHoldAt(picked_, kUsers, 2, seed)) {
    SCOPED_TRACE("SIGTERM at record " + std::to_string(record) + "; " + seed);
    std::int64_t in_hand = -1;
    EXPECT_EQ(SignalledPass(SIGTERM, record,
                            [&](const testkit::PtyTerminal& terminal) {
                              in_hand = ShownRecordNumber(terminal.screen());
                            }),
              (testkit::ExitStatus{128 + SIGTERM, 0}));
    // The display shows the records that hold a user: the last of them up to the one held at.
    EXPECT_LE(in_hand, record);
    EXPECT_GE(in_hand, LastPickedBefore(picked_, record + 1));
    ExpectRewrittenThrough(record);
    if (HasFailure()) break;
  }
}

// No key stops the pass: a Ctrl-C and a letter typed while it is held in its middle wait like
// any key, the first of them ends the closing pause, and the run ends normally with every
// picked record rewritten. A program that read the keyboard during the pass, or took the
// Ctrl-C waiting there for a stop once the pass was over, would end otherwise.
TEST_F(InterruptedPass, KeysTypedDuringThePassDoNotStopIt) {
  TerminalSession session(folder_.path(), picked_[picked_.size() / 2]);
  ASSERT_TRUE(session.ReachMenu());
  session.StartPass();
  ASSERT_TRUE(session.terminal().WaitUntilHeld());
  session.terminal().Send("\x03x");
  session.terminal().Release();
  EXPECT_EQ(session.terminal().WaitForExit(20000ms), (testkit::ExitStatus{0, 0}));
  EXPECT_NE(session.terminal().screen().Text().find("Operation is complete - " +
                                                    std::to_string(picked_.size()) +
                                                    " user records were updated."),
            std::string::npos);
  ExpectRewrittenThrough(kUsers);
}

// ESC and a letter typed so quickly after it that the terminal sends them as one Alt chord are
// still ESC, then the letter: the menu cancels and no record is touched.
TEST_F(InterruptedPass, EscapeTypedWithALetterStillCancels) {
  TerminalSession session(folder_.path());
  ASSERT_TRUE(session.ReachMenu());
  session.terminal().Send("\x1bz");
  EXPECT_EQ(session.terminal().WaitForExit(10000ms), (testkit::ExitStatus{0, 0}));
  EXPECT_NE(session.terminal().screen().Text().find("Operation cancelled at SysOp's request"),
            std::string::npos);
  EXPECT_EQ(testkit::ReadFileBytes(user_file_), pristine_);
}

}  // namespace
}  // namespace veltra::proof
