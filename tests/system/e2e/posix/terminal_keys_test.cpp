// The terminal host through a real pseudo-terminal: keys as terminals send them, Ctrl-C and
// the stop signals, and a resize.
#include <gtest/gtest.h>

#include <termios.h>
#include <csignal>
#include <cstring>
#include <string>

#include <thread>

#include "testkit/checks/posix/pty_terminal.hpp"

namespace veltra::testkit {
namespace {

// How long the program waits for a stalled terminal to take its last bytes.
Milliseconds TerminalPatience() {
  return 1000ms;
}

class KeyEcho : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> arguments = {}) {
    SpawnOptions options;
    options.arguments = std::move(arguments);
    Start(options);
  }
  void Start(const SpawnOptions& options) {
    terminal_ = std::make_unique<PtyTerminal>(VELTRA_KEY_ECHO, options);
    if (options.start_in_background) return;
    ASSERT_TRUE(terminal_->WaitForText(25, "READY")) << terminal_->screen().RowText(25);
  }
  // Types a key and waits until the program shows it as keystroke `count`.
  ::testing::AssertionResult Typed(const char* key, int count, const char* shown) {
    terminal().Send(key);
    std::string expected = std::to_string(count) + ": " + shown;
    if (terminal().WaitForText(count, expected, 2000ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "row " << count << " shows " << terminal().screen().RowText(count);
  }
  // Whether a whole repaint came after `from` bytes of output, showing `text` on `row`.
  ::testing::AssertionResult RepaintedSince(std::size_t from, int row, const std::string& text) {
    bool repainted = terminal().WaitUntil(
        [&] {
          std::string after = terminal().output().substr(from);
          return after.find("\x1b[2J") != std::string::npos &&
                 terminal().screen().RowText(row).find(text) != std::string::npos;
        },
        2000ms);
    if (repainted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no repaint; row " << row << " shows " << terminal().screen().RowText(row);
  }
  bool InRawMode() { return (terminal().Modes().c_lflag & (ICANON | ECHO)) == 0; }
  PtyTerminal& terminal() { return *terminal_; }

  void ExpectRestored() { EXPECT_TRUE(terminal().LeftAsFound()); }

 private:
  std::unique_ptr<PtyTerminal> terminal_;
};

TEST_F(KeyEcho, KeysDecodeInNormalAndApplicationCursorKeyModes) {
  Start();
  struct Case {
    const char* bytes;
    const char* shown;  // character and scan code
  };
  const Case cases[] = {
      {"\x1b[A", "00 48"},    {"\x1bOA", "00 48"},    {"\x1b[B", "00 50"},
      {"\x1bOB", "00 50"},    {"\x1b[5~", "00 49"},   {"\x1b[6~", "00 51"},
      {"\x1b[H", "00 47"},    {"\x1bOH", "00 47"},    {"\x1b[F", "00 4F"},
      {"\x1bOF", "00 4F"},    {"\x1b[5;5~", "00 84"}, {"\x1b[6;5~", "00 76"},
      {"\x1b[1;5H", "00 77"}, {"\x1b[1;5F", "00 75"}, {"\r", "0D 1C"},
      {" ", "20 39"},         {"\x1b", "1B 01"},      {"y", "79 15"},
      {"Y", "59 15"},         {"7", "37 08"},
  };
  int row = 0;
  for (const Case& c : cases) {
    ++row;
    terminal().Send(c.bytes);
    std::string expected = std::to_string(row) + ": " + c.shown;
    EXPECT_TRUE(terminal().WaitForText(row, expected, 2000ms))
        << ::testing::PrintToString(std::string(c.bytes)) << " shows "
        << terminal().screen().RowText(row);
    // A lone ESC must not be taken as the start of the next key's sequence: the next key comes
    // after the ESC key's own timeout, which is the behaviour under test.
    if (std::string(c.bytes) == "\x1b") std::this_thread::sleep_for(100ms);
  }
  terminal().Send("q");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{0, 0}));
  ExpectRestored();
}

TEST_F(KeyEcho, CtrlCEndsTheRunAsAnInterrupt) {
  Start();
  terminal().Send("\x03");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{130, 0}));
  ExpectRestored();
}

TEST_F(KeyEcho, StopSignalsEndAWaitAndRestoreTheTerminal) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    Start();
    terminal().Signal(signal_number);
    EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{128 + signal_number, 0})) << signal_number;
    ExpectRestored();
  }
}

// Every signal whose default action ends the process ends the run instead, with the terminal
// restored and the status a shell reports for the signal: at once while the program waits,
// at the next safe point while it writes its files.
class EndingSignal : public KeyEcho, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, EndsAWaitAtOnce) {
  Start();
  terminal().Signal(GetParam());
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{128 + GetParam(), 0}));
  ExpectRestored();
}

TEST_P(EndingSignal, WaitsForTheNextSafePointWhileFilesAreWritten) {
  Start({"--defer"});
  terminal().Signal(GetParam());
  EXPECT_FALSE(terminal().WaitForExit(100ms).has_value());
  terminal().Send("a");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{128 + GetParam(), 0}));
  EXPECT_TRUE(terminal().WaitForText(1, "1: 61 1E", 100ms)) << terminal().screen().RowText(1);
  ExpectRestored();
}

INSTANTIATE_TEST_SUITE_P(EverySignal, EndingSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_F(KeyEcho, WhileFilesAreWrittenStopsWaitForTheNextSafePoint) {
  Start({"--defer"});
  terminal().Send("\x03");  // no effect now
  terminal().Signal(SIGTERM);
  EXPECT_FALSE(terminal().WaitForExit(300ms).has_value());
  terminal().Send("a");  // the program reads it, then reaches a safe point
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{128 + SIGTERM, 0}));
  EXPECT_TRUE(terminal().WaitForText(1, "1: 61 1E", 100ms)) << terminal().screen().RowText(1);
  ExpectRestored();
}

TEST_F(KeyEcho, AResizeRepaintsTheScreen) {
  Start();
  terminal().Send("k");
  ASSERT_TRUE(terminal().WaitForText(1, "1: 6B 25"));
  std::size_t before = terminal().output().size();
  terminal().Resize(24, 80);
  // The terminal may have moved or dropped lines; the program clears and paints it afresh.
  EXPECT_TRUE(terminal().WaitUntil(
      [&] {
        std::string after = terminal().output().substr(before);
        return after.find("\x1b[2J") != std::string::npos &&
               after.find("1: 6B 25") != std::string::npos;
      },
      2000ms));
  EXPECT_TRUE(terminal().WaitForText(1, "1: 6B 25", 2000ms)) << terminal().screen().RowText(1);
  terminal().Resize(25, 80);
  EXPECT_TRUE(terminal().WaitForText(25, "READY", 2000ms)) << terminal().screen().RowText(25);
  terminal().Send("q");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{0, 0}));
}

TEST_F(KeyEcho, CtrlLRepaintsTheWholeScreenAndIsNoKeyOfTheProgram) {
  Start();
  ASSERT_TRUE(Typed("k", 1, "6B 25"));
  std::size_t before = terminal().output().size();
  terminal().Send("\x0c");
  EXPECT_TRUE(RepaintedSince(before, 1, "1: 6B 25"));
  EXPECT_TRUE(terminal().WaitForText(25, "READY", 1000ms));
  EXPECT_TRUE(Typed("m", 2, "6D 32"));
  terminal().Send("q");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{0, 0}));
}

// Job control as an interactive shell does it: the program in a process group of its own,
// the shell taking the terminal back whenever it stops.
class JobControl : public KeyEcho {
 protected:
  void StartJob(bool in_background = false) {
    SpawnOptions options;
    options.job_control = true;
    options.start_in_background = in_background;
    Start(options);
  }
};

TEST_F(JobControl, ASuspendGivesTheTerminalBackAndTheContinueRepaints) {
  StartJob();
  ASSERT_TRUE(Typed("k", 1, "6B 25"));
  terminal().Signal(SIGTSTP);
  ASSERT_TRUE(terminal().WaitUntilStopped());
  // The shell gets its terminal as it was: what the job wrote before it stopped is read.
  EXPECT_TRUE(terminal().WaitUntil([&] { return bool(terminal().LeftAsFound()); }, 5000ms));
  EXPECT_TRUE(terminal().LeftAsFound());
  std::size_t before = terminal().output().size();
  terminal().Foreground();
  EXPECT_TRUE(RepaintedSince(before, 1, "1: 6B 25"));
  EXPECT_TRUE(terminal().WaitForText(25, "READY", 1000ms));
  EXPECT_TRUE(InRawMode());
  EXPECT_TRUE(Typed("m", 2, "6D 32"));  // a key, not a line
  terminal().Send("q");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{0, 0}));
  EXPECT_TRUE(terminal().LeftAsFound());
}

TEST_F(JobControl, AfterAStopItCannotSeeTheContinueTakesTheTerminalAgain) {
  StartJob();
  ASSERT_TRUE(Typed("k", 1, "6B 25"));
  terminal().Signal(SIGSTOP);
  ASSERT_TRUE(terminal().WaitUntilStopped());
  terminal().RestoreInitialModes();
  std::size_t before = terminal().output().size();
  terminal().Foreground();
  EXPECT_TRUE(RepaintedSince(before, 1, "1: 6B 25"));
  EXPECT_TRUE(InRawMode());
  EXPECT_TRUE(Typed("m", 2, "6D 32"));
  terminal().Send("q");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{0, 0}));
  EXPECT_TRUE(terminal().LeftAsFound());
}

TEST_F(JobControl, StartedInTheBackgroundItWaitsStoppedUntilInTheForeground) {
  StartJob(true);
  ASSERT_TRUE(terminal().WaitUntilStopped());
  terminal().Pump(50ms);
  EXPECT_EQ(terminal().output(), "");  // nothing written, no mode changed
  EXPECT_TRUE(terminal().ModesAsFound());
  terminal().Foreground();
  ASSERT_TRUE(terminal().WaitForText(25, "READY")) << terminal().screen().RowText(25);
  EXPECT_TRUE(InRawMode());
  EXPECT_TRUE(Typed("k", 1, "6B 25"));
  terminal().Send("q");
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{0, 0}));
  EXPECT_TRUE(terminal().LeftAsFound());
}

// A terminal that takes no more output (a frozen remote session): repaints asked for with
// Ctrl-L fill it up, and the program must still act on a stop signal at once.
class StalledTerminal : public KeyEcho, public ::testing::WithParamInterface<int> {
 protected:
  void StartAndStall() {
    Start();
    // One at a time, so that each is a repaint of its own: far more than a terminal holds. The
    // pauses between them make the terminal that fills, the behaviour under test; nothing
    // waits on them.
    for (int i = 0; i < 100; ++i) {
      terminal().Send("\x0c");
      terminal().WaitForExitWithoutReading(2ms);
    }
  }
};

TEST_P(StalledTerminal, AStopEndsTheRunWhileNothingIsRead) {
  StartAndStall();
  terminal().Signal(GetParam());
  // It waits a moment for the terminal to take its last bytes, then ends without them.
  auto status = terminal().WaitForExitWithoutReading(TerminalPatience() + 1500ms);
  EXPECT_EQ(status, (ExitStatus{128 + GetParam(), 0}));
  EXPECT_TRUE(terminal().ModesAsFound());
}

TEST_P(StalledTerminal, AStopEndsTheRunAndTheTerminalIsRestoredOnceItDrains) {
  StartAndStall();
  terminal().Signal(GetParam());
  // The terminal stays stalled a while (the behaviour under test), then drains.
  terminal().WaitForExitWithoutReading(200ms);
  EXPECT_EQ(terminal().WaitForExit(), (ExitStatus{128 + GetParam(), 0}));
  EXPECT_TRUE(terminal().LeftAsFound());
}

INSTANTIATE_TEST_SUITE_P(StopSignals, StalledTerminal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace veltra::testkit
