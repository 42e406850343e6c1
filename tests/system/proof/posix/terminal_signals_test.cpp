// The built program on a sample board, ended by each signal whose default action would end it,
// at each screen where it waits and during the pass; and a terminal that stops taking output
// (a frozen remote session), which must neither stop the pass nor keep a stop waiting.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

#include "held_records.hpp"
#include "terminal_session.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/user_records.hpp"

namespace veltra::proof {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRecord = 512;  // the sample board's record length
constexpr std::int64_t kSmallBoard = 300;
// Hundreds of picked records among 20 000, over more than one of the pass's windows: the pass shows
// progress often enough to fill a terminal that stalls.
constexpr std::int64_t kLargeBoard = 20'000;

enum class Screen { kLevelList, kProtocolList, kMenu, kPass };

const char* ScreenName(Screen screen) {
  switch (screen) {
    case Screen::kLevelList:
      return "LevelList";
    case Screen::kProtocolList:
      return "ProtocolList";
    case Screen::kMenu:
      return "Menu";
    case Screen::kPass:
      return "Pass";
  }
  return "";
}

class OnTheBoard {
 protected:
  void WriteBoard(std::int64_t users) {
    user_file_ = WriteSampleBoard(folder_.path(), users);
    pristine_ = testkit::ReadFileBytes(user_file_);
  }
  // The pass stopped once the record it was held at was done: every picked record up to it
  // rewritten, none after it.
  void ExpectStoppedInsideThePass() const {
    std::string after = testkit::ReadFileBytes(user_file_);
    std::vector<std::int64_t> picked =
        testkit::PickedRecords(pristine_, kRecord, SampleSelection());
    EXPECT_TRUE(testkit::RewrittenThrough(pristine_, after, kRecord, SampleSelection(), held_at_));
    EXPECT_EQ(testkit::LastRewritten(pristine_, after, kRecord),
              LastPickedBefore(picked, held_at_ + 1));
  }

  // The session of the test build, which holds its pass still at the middle picked record,
  // taken by `to_menu` to the replacement menu; then starts the pass and, once the program is
  // held, sends the signal and lets it go on. `reading`: whether what the program writes is
  // read meanwhile (not on a stalled terminal).
  ::testing::AssertionResult SignalInsideThePass(
      std::optional<TerminalSession>& session, int signal_number,
      const std::function<::testing::AssertionResult(TerminalSession&)>& to_menu,
      bool reading = true);

  testkit::TemporaryFolder folder_{testkit::FolderPlace::kMemoryIfPossible};
  std::filesystem::path user_file_;
  std::string pristine_;
  std::int64_t held_at_ = 0;
};

// Takes the session to a screen and leaves it waiting there (or, for the pass, in it).
::testing::AssertionResult Reach(TerminalSession& session, Screen screen) {
  testkit::PtyTerminal& terminal = session.terminal();
  switch (screen) {
    case Screen::kLevelList:
      if (terminal.WaitForText(8, "Please tag security levels to modify", 10000ms)) break;
      return ::testing::AssertionFailure() << "no level list";
    case Screen::kProtocolList:
      if (!terminal.WaitForText(8, "Please tag security levels to modify", 10000ms)) {
        return ::testing::AssertionFailure() << "no level list";
      }
      terminal.Send("\x1b[B \r");
      if (terminal.WaitForText(8, "Please tag protocols to modify", 5000ms)) break;
      return ::testing::AssertionFailure() << "no protocol list";
    case Screen::kMenu:
      return session.ReachMenu();
    case Screen::kPass:
      return session.ReachMenu();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OnTheBoard::SignalInsideThePass(
    std::optional<TerminalSession>& session, int signal_number,
    const std::function<::testing::AssertionResult(TerminalSession&)>& to_menu, bool reading) {
  std::vector<std::int64_t> picked = testkit::PickedRecords(pristine_, kRecord, SampleSelection());
  held_at_ = picked[picked.size() / 2];
  session.emplace(folder_.path(), held_at_);
  if (auto reached = to_menu(*session); !reached) return reached;
  session->StartPass();
  testkit::PtyTerminal& terminal = session->terminal();
  if (!(reading ? terminal.WaitUntilHeld() : terminal.WaitUntilHeldWithoutReading())) {
    return ::testing::AssertionFailure() << "the pass did not come to its middle picked record";
  }
  terminal.Signal(signal_number);
  terminal.Release();
  return ::testing::AssertionSuccess();
}

class EndingSignalAtEachScreen : public OnTheBoard,
                                 public ::testing::TestWithParam<std::tuple<int, Screen>> {};

TEST_P(EndingSignalAtEachScreen, RestoresTheTerminalAndEndsWithTheSignalsStatus) {
  auto [signal_number, screen] = GetParam();
  WriteBoard(screen == Screen::kPass ? kLargeBoard : kSmallBoard);
  std::optional<TerminalSession> session;
  if (screen == Screen::kPass) {
    ASSERT_TRUE(SignalInsideThePass(session, signal_number,
                                    [](TerminalSession& s) { return s.ReachMenu(); }));
  } else {
    session.emplace(folder_.path());
    ASSERT_TRUE(Reach(*session, screen));
    session->terminal().Signal(signal_number);
  }
  // During the pass the record in hand is finished first.
  auto status = session->terminal().WaitForExit(10000ms);
  EXPECT_TRUE(session->terminal().LeftAsFound());
  EXPECT_EQ(status, (testkit::ExitStatus{128 + signal_number, 0}));
  if (screen == Screen::kPass) {
    ExpectStoppedInsideThePass();
  } else {
    EXPECT_EQ(testkit::ReadFileBytes(user_file_), pristine_);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EverySignal, EndingSignalAtEachScreen,
    ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF),
                       ::testing::Values(Screen::kLevelList, Screen::kProtocolList, Screen::kMenu,
                                         Screen::kPass)),
    [](const ::testing::TestParamInfo<std::tuple<int, Screen>>& info) {
      return std::string(sigabbrev_np(std::get<0>(info.param))) + "_" +
             ScreenName(std::get<1>(info.param));
    });

class StalledTerminalPass : public OnTheBoard, public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    WriteBoard(kLargeBoard);
    picked_ = testkit::PickedRecords(pristine_, kRecord, SampleSelection());
  }
  // From the menu on, nothing the program writes is read: Ctrl-L repaints, each on its own,
  // fill the terminal up first. The pauses between them make the terminal that fills, the
  // behaviour under test; nothing waits on them.
  static ::testing::AssertionResult StallAtTheMenu(TerminalSession& session) {
    if (auto reached = session.ReachMenu(); !reached) return reached;
    for (int i = 0; i < 100; ++i) {
      session.terminal().Send("\x0c");
      session.terminal().WaitForExitWithoutReading(2ms);
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::int64_t> picked_;
};

// What the program does with the terminal shows without reading its output: the modes are
// back as found once the run is over and the host has given the terminal back.
bool ModesBackWithoutReading(TerminalSession& session, testkit::Milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!session.terminal().ModesAsFound()) {
    if (Clock::now() >= deadline) return false;
    session.terminal().WaitForExitWithoutReading(5ms);
  }
  return true;
}

// Held at its last record, the pass has come through the whole board on a terminal that
// takes nothing; let go, it ends normally and gives the terminal back.
TEST_F(StalledTerminalPass, ThePassRunsToItsEnd) {
  TerminalSession session(folder_.path(), kLargeBoard);
  ASSERT_TRUE(StallAtTheMenu(session));
  session.StartPass();
  ASSERT_TRUE(session.terminal().WaitUntilHeldWithoutReading());
  session.terminal().Release();
  EXPECT_TRUE(ModesBackWithoutReading(session, 30000ms));
  EXPECT_TRUE(testkit::RewrittenThrough(pristine_, testkit::ReadFileBytes(user_file_), kRecord,
                                        SampleSelection(), picked_.back()));
  EXPECT_EQ(session.terminal().WaitForExit(10000ms), (testkit::ExitStatus{0, 0}));
}

TEST_P(StalledTerminalPass, AStopSignalEndsThePassAtTheNextRecord) {
  int signal_number = GetParam();
  {
    std::optional<TerminalSession> session;
    ASSERT_TRUE(SignalInsideThePass(session, signal_number, StallAtTheMenu, false));
    // The record in hand is finished, the terminal given back, though nothing is read.
    EXPECT_TRUE(ModesBackWithoutReading(*session, 5000ms)) << signal_number;
    EXPECT_EQ(session->terminal().WaitForExit(10000ms),
              (testkit::ExitStatus{128 + signal_number, 0}));
  }
  ExpectStoppedInsideThePass();
}

INSTANTIATE_TEST_SUITE_P(StopSignals, StalledTerminalPass,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace veltra::proof
