// The built program killed at random moments of the update pass over a large sample board, in
// a pseudo-terminal, each time on a fresh copy of the user file. However the run ends, the
// file must be the file before with the protocol byte of a leading run of the picked records
// rewritten, and nothing else changed.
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
#include <random>

#include "board_builder.hpp"
#include "file_bytes.hpp"
#include "scratch_folder.hpp"
#include "terminal_session.hpp"

namespace veltra::proof {
namespace {

using testing::LastRewritten;
using testing::PickedRecords;
using testing::RewrittenThrough;

using namespace std::chrono_literals;

constexpr std::size_t kRecord = 512;  // the sample board's record length
// Large enough that the pass lasts a good part of a second; smaller under the sanitizers,
// where the program is several times slower.
constexpr std::int64_t kUsers = kSanitized ? 60'000 : 200'000;

std::string Moment(const char* signal_name, Clock::duration delay) {
  auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(delay).count();
  return std::string(signal_name) + " " + std::to_string(microseconds) + " us into the pass";
}

class InterruptedPass : public ::testing::Test {
 protected:
  void SetUp() override {
    user_file_ = WriteSampleBoard(folder_.path(), kUsers);
    pristine_ = testing::ReadFileBytes(user_file_);
    picked_ = PickedRecords(pristine_, kRecord, SampleSelection());
    ASSERT_GT(picked_.size(), 1000u);
  }

  // Puts the user file back as it was written.
  void Restore() const {
    std::ofstream out(user_file_, std::ios::binary | std::ios::trunc);
    out.write(pristine_.data(), static_cast<std::streamsize>(pristine_.size()));
    ASSERT_TRUE(out.good());
  }

  // A run left to finish: it must rewrite every picked record. Returns how long the pass took,
  // from the replacement's letter to the completion line.
  Clock::duration WholePass() {
    TerminalSession session(folder_.path());
    EXPECT_TRUE(session.ReachMenu());
    Clock::time_point start = session.StartPass();
    EXPECT_TRUE(session.terminal().WaitForText(12, "Operation is complete", 60000ms));
    Clock::duration pass = Clock::now() - start;
    EXPECT_EQ(session.terminal().WaitForExit(5000ms), (testing::ExitStatus{0, 0}));
    EXPECT_NE(session.terminal().screen().Text().find("Operation is complete - " +
                                                      std::to_string(picked_.size()) +
                                                      " user records were updated."),
              std::string::npos);
    EXPECT_TRUE(RewrittenThrough(pristine_, testing::ReadFileBytes(user_file_), kRecord,
                                 SampleSelection(), picked_.back()));
    return pass;
  }

  // Runs to the menu, starts the pass and sends the signal `delay` later; returns how the
  // program ended, and leaves the file's state to the caller.
  // `ended` is shown the terminal once the program has ended.
  std::optional<testing::ExitStatus> SignalledPass(
      int signal_number, Clock::duration delay,
      const std::function<void(const testing::PtyTerminal&)>& ended = {}) {
    Restore();
    TerminalSession session(folder_.path());
    EXPECT_TRUE(session.ReachMenu());
    Clock::time_point start = session.StartPass();
    session.PumpUntil(start + delay);
    session.terminal().Signal(signal_number);
    std::optional<testing::ExitStatus> status = session.terminal().WaitForExit(10000ms);
    if (ended) ended(session.terminal());
    if (signal_number != SIGKILL) {
      EXPECT_TRUE(session.terminal().ModesAsFound());
      EXPECT_TRUE(session.terminal().screen().cursor_visible());
    }
    return status;
  }

  // Checks the file after an interrupted run; returns the last record rewritten.
  std::int64_t ExpectLeadingRunRewritten() const {
    std::string after = testing::ReadFileBytes(user_file_);
    std::int64_t last = LastRewritten(pristine_, after, kRecord);
    EXPECT_TRUE(RewrittenThrough(pristine_, after, kRecord, SampleSelection(), last));
    return last;
  }

  // Random delays within the first `share` of the pass, from a seed shown with any failure.
  std::vector<Clock::duration> RandomDelays(int count, Clock::duration pass, double share) {
    std::random_device device;
    std::uint32_t seed = device();
    RecordProperty("seed", static_cast<int>(seed & 0x7FFFFFFF));
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> within(0.0, share);
    std::vector<Clock::duration> delays;
    for (int i = 0; i < count; ++i) {
      delays.push_back(std::chrono::duration_cast<Clock::duration>(pass * within(generator)));
    }
    std::cout << "pass of " << kUsers
              << " records: " << std::chrono::duration_cast<std::chrono::milliseconds>(pass).count()
              << " ms; delays from seed " << seed << "\n";
    return delays;
  }

  // Whether some run stopped after the first picked record and before the last.
  bool SomeStopInsideThePass(const std::vector<std::int64_t>& last_rewritten) const {
    std::cout << "stopped after records:";
    for (std::int64_t last : last_rewritten) std::cout << " " << last;
    std::cout << " of " << picked_.back() << "\n";
    for (std::int64_t last : last_rewritten) {
      if (last >= picked_.front() && last < picked_.back()) return true;
    }
    return false;
  }

  testing::TemporaryFolder folder_{testing::FolderPlace::kMemoryIfPossible};
  std::filesystem::path user_file_;
  std::string pristine_;
  std::vector<std::int64_t> picked_;
};

TEST_F(InterruptedPass, KilledAnywhereInThePassTheFileHoldsOnlyWholeRewrites) {
  Clock::duration pass = WholePass();
  std::vector<std::int64_t> last_rewritten;
  for (Clock::duration delay : RandomDelays(12, pass, 1.0)) {
    SCOPED_TRACE(Moment("SIGKILL", delay));
    EXPECT_EQ(SignalledPass(SIGKILL, delay), (testing::ExitStatus{-1, SIGKILL}));
    last_rewritten.push_back(ExpectLeadingRunRewritten());
    if (HasFailure()) break;
  }
  EXPECT_TRUE(SomeStopInsideThePass(last_rewritten));
}

// The record number the progress display shows, 0 when the pass has not shown one.
std::int64_t ShownRecordNumber(const testing::VirtualScreen& screen) {
  std::string row = screen.Text();
  std::size_t label = row.find("Record Number: ");
  if (label == std::string::npos) return 0;
  return std::strtoll(row.c_str() + label + 15, nullptr, 10);
}

// A stop signal during the pass lets the record in hand be written, then closes the file and
// ends with 128 + 15, the terminal as it was found. The screen stays, so the progress display
// tells which record was in hand: every picked record up to it is rewritten and none after it.
// A program that stopped without writing the record in hand, or kept writes back and dropped
// them at the stop, fails RewrittenThrough here.
TEST_F(InterruptedPass, StoppedBySigtermThePassEndsAfterTheRecordInHand) {
  Clock::duration pass = WholePass();
  std::vector<std::int64_t> last_rewritten;
  // Within the first half, so that the signal never comes after the pass has ended.
  for (Clock::duration delay : RandomDelays(4, pass, 0.5)) {
    SCOPED_TRACE(Moment("SIGTERM", delay));
    std::int64_t in_hand = -1;
    EXPECT_EQ(SignalledPass(SIGTERM, delay,
                            [&](const testing::PtyTerminal& terminal) {
                              in_hand = ShownRecordNumber(terminal.screen());
                            }),
              (testing::ExitStatus{128 + SIGTERM, 0}));
    std::string after = testing::ReadFileBytes(user_file_);
    EXPECT_TRUE(RewrittenThrough(pristine_, after, kRecord, SampleSelection(), in_hand));
    last_rewritten.push_back(in_hand);
    if (HasFailure()) break;
  }
  EXPECT_TRUE(SomeStopInsideThePass(last_rewritten));
}

// No key stops the pass: a Ctrl-C and a letter typed while it runs wait like any key, the
// first of them ends the closing pause, and the run ends normally with every picked record
// rewritten. A program that read the keyboard during the pass, or took the Ctrl-C waiting
// there for a stop once the pass was over, would end otherwise.
TEST_F(InterruptedPass, KeysTypedDuringThePassDoNotStopIt) {
  Clock::duration pass = WholePass();
  Restore();
  TerminalSession session(folder_.path());
  ASSERT_TRUE(session.ReachMenu());
  Clock::time_point start = session.StartPass();
  session.PumpUntil(start + pass / 4);
  session.terminal().Send("\x03x");
  EXPECT_EQ(session.terminal().WaitForExit(20000ms), (testing::ExitStatus{0, 0}));
  EXPECT_NE(session.terminal().screen().Text().find("Operation is complete"), std::string::npos);
  EXPECT_TRUE(RewrittenThrough(pristine_, testing::ReadFileBytes(user_file_), kRecord,
                               SampleSelection(), picked_.back()));
}

// ESC and a letter typed so quickly after it that the terminal sends them as one Alt chord are
// still ESC, then the letter: the menu cancels and no record is touched.
TEST_F(InterruptedPass, EscapeTypedWithALetterStillCancels) {
  TerminalSession session(folder_.path());
  ASSERT_TRUE(session.ReachMenu());
  session.terminal().Send("\x1bz");
  EXPECT_EQ(session.terminal().WaitForExit(10000ms), (testing::ExitStatus{0, 0}));
  EXPECT_NE(session.terminal().screen().Text().find("Operation cancelled at SysOp's request"),
            std::string::npos);
  EXPECT_EQ(testing::ReadFileBytes(user_file_), pristine_);
}

}  // namespace
}  // namespace veltra::proof
