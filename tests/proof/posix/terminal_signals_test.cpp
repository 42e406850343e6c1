// The built program on a sample board, ended by each signal whose default action would end it,
// at each screen where it waits and during the pass; and a terminal that stops taking output
// (a frozen remote session), which must neither stop the pass nor keep a stop waiting.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <tuple>

#include "board_builder.hpp"
#include "board_node.hpp"
#include "file_bytes.hpp"
#include "scratch_folder.hpp"
#include "terminal_session.hpp"
#include "user_records.hpp"

namespace veltra::proof {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRecord = 512;  // the sample board's record length
constexpr std::int64_t kSmallBoard = 300;
// Large enough that the pass is still running a tenth of a second after it starts.
constexpr std::int64_t kLargeBoard = kSanitized ? 60'000 : 200'000;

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
    pristine_ = testing::ReadFileBytes(user_file_);
  }
  // The file holds the file before with a leading run of the picked records rewritten.
  void ExpectLeadingRunRewritten() const {
    std::string after = testing::ReadFileBytes(user_file_);
    std::int64_t last = testing::LastRewritten(pristine_, after, kRecord);
    EXPECT_TRUE(testing::RewrittenThrough(pristine_, after, kRecord, SampleSelection(), last));
  }
  // A leading run rewritten that stops before the last picked record.
  void ExpectStoppedInsideThePass() const {
    ExpectLeadingRunRewritten();
    std::string after = testing::ReadFileBytes(user_file_);
    std::int64_t last_picked = testing::PickedRecords(pristine_, kRecord, SampleSelection()).back();
    EXPECT_LT(testing::LastRewritten(pristine_, after, kRecord), last_picked);
  }

  // Starts the pass and, once it has rewritten its first picked record, holds the program
  // still, sends the signal and lets it go on: the signal lands inside the pass however busy
  // the machine is. A machine so loaded that the test looks only after the pass's last picked
  // record says nothing of the program, so the run is made again, on the file as it was, in a
  // new session that `to_menu` takes to the replacement menu; `session` is the one signalled.
  ::testing::AssertionResult SignalInsideThePass(
      std::optional<TerminalSession>& session, int signal_number,
      const std::function<::testing::AssertionResult(TerminalSession&)>& to_menu);

  testing::TemporaryFolder folder_{testing::FolderPlace::kMemoryIfPossible};
  std::filesystem::path user_file_;
  std::string pristine_;
};

// Takes the session to a screen and leaves it waiting there (or, for the pass, in it).
::testing::AssertionResult Reach(TerminalSession& session, Screen screen) {
  testing::PtyTerminal& terminal = session.terminal();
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

// The protocol byte of record `record` as the file holds it now.
std::uint8_t ProtocolByte(const std::filesystem::path& file, std::int64_t record) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(record * kRecord + testing::board_layout::kUserProtocol));
  return static_cast<std::uint8_t>(in.get());
}

namespace {

enum class Landing { kInside, kTooLate };

::testing::AssertionResult SignalOnce(TerminalSession& session, const std::filesystem::path& file,
                                      const std::vector<std::int64_t>& picked, int signal_number,
                                      Landing& landing) {
  std::uint8_t first_before = ProtocolByte(file, picked.front());
  std::uint8_t last_before = ProtocolByte(file, picked.back());
  session.StartPass();
  auto deadline = Clock::now() + 10s;
  while (ProtocolByte(file, picked.front()) == first_before) {
    if (Clock::now() >= deadline) return ::testing::AssertionFailure() << "the pass never began";
  }
  HeldStill still(session.terminal().pid());
  landing = ProtocolByte(file, picked.back()) == last_before ? Landing::kInside : Landing::kTooLate;
  if (landing == Landing::kInside) session.terminal().Signal(signal_number);
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult OnTheBoard::SignalInsideThePass(
    std::optional<TerminalSession>& session, int signal_number,
    const std::function<::testing::AssertionResult(TerminalSession&)>& to_menu) {
  std::vector<std::int64_t> picked = testing::PickedRecords(pristine_, kRecord, SampleSelection());
  constexpr int kTries = 3;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    session.reset();
    testing::WriteFileBytes(user_file_, pristine_);
    session.emplace(folder_.path());
    if (auto reached = to_menu(*session); !reached) return reached;
    Landing landing = Landing::kTooLate;
    if (auto sent = SignalOnce(*session, user_file_, picked, signal_number, landing); !sent) {
      return sent;
    }
    if (landing == Landing::kInside) return ::testing::AssertionSuccess();
    std::cout << "try " << attempt << ": the pass had ended before it was held still\n";
  }
  return ::testing::AssertionFailure()
         << "the pass had ended before it was held still, " << kTries << " times";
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
  EXPECT_EQ(status, (testing::ExitStatus{128 + signal_number, 0}));
  if (screen == Screen::kPass) {
    ExpectStoppedInsideThePass();
  } else {
    EXPECT_EQ(testing::ReadFileBytes(user_file_), pristine_);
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
    picked_ = testing::PickedRecords(pristine_, kRecord, SampleSelection());
  }
  // From the menu on, nothing the program writes is read: Ctrl-L repaints, each on its own,
  // fill the terminal up first.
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
bool ModesBackWithoutReading(TerminalSession& session, testing::Milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!session.terminal().ModesAsFound()) {
    if (Clock::now() >= deadline) return false;
    session.terminal().WaitForExitWithoutReading(5ms);
  }
  return true;
}

TEST_F(StalledTerminalPass, ThePassRunsToItsEnd) {
  TerminalSession session(folder_.path());
  ASSERT_TRUE(StallAtTheMenu(session));
  std::uint8_t before = ProtocolByte(user_file_, picked_.back());
  Clock::time_point started = session.StartPass();
  auto deadline = started + 30s;
  while (ProtocolByte(user_file_, picked_.back()) == before && Clock::now() < deadline) {
    session.terminal().WaitForExitWithoutReading(1ms);
  }
  std::cout << "pass of " << kLargeBoard << " records on a stalled terminal: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()
            << " ms to the last record\n";
  EXPECT_TRUE(ModesBackWithoutReading(session, 30000ms));
  EXPECT_TRUE(testing::RewrittenThrough(pristine_, testing::ReadFileBytes(user_file_), kRecord,
                                        SampleSelection(), picked_.back()));
  EXPECT_EQ(session.terminal().WaitForExit(10000ms), (testing::ExitStatus{0, 0}));
}

TEST_P(StalledTerminalPass, AStopSignalEndsThePassAtTheNextRecord) {
  int signal_number = GetParam();
  {
    std::optional<TerminalSession> session;
    ASSERT_TRUE(SignalInsideThePass(session, signal_number, StallAtTheMenu));
    // The record in hand is finished, the terminal given back, though nothing is read.
    EXPECT_TRUE(ModesBackWithoutReading(*session, 5000ms)) << signal_number;
    EXPECT_EQ(session->terminal().WaitForExit(10000ms),
              (testing::ExitStatus{128 + signal_number, 0}));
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
