#include "platform/posix/terminal_host.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <stdexcept>
#include <variant>

#include "platform/failure.hpp"
#include "platform/pc_keys.hpp"
#include "platform/posix/terminal_clock.hpp"

namespace veltra::platform {

namespace {

TerminalProfile ProfileOfProcess(int output_fd) {
  auto profile = ProfileTerminal(TerminalEnvironment::OfProcess(), output_fd);
  if (auto* problem = std::get_if<std::string>(&profile)) throw std::runtime_error(*problem);
  return std::get<TerminalProfile>(profile);
}

// The program's own sequences for the cursor and the pen.
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetPen = "\x1b[0m";

}  // namespace

TerminalHost::TerminalHost(int input_fd, int output_fd)
    : TerminalHost(input_fd, output_fd, ProfileOfProcess(output_fd)) {}

TerminalHost::TerminalHost(int input_fd, int output_fd, TerminalProfile profile)
    : InteractiveHost(SIGHUP),
      input_fd_(input_fd),
      output_fd_(output_fd),
      profile_(std::move(profile)),
      raw_(input_fd),
      writer_(output_fd),
      keys_(profile_.type),
      screen_(profile_.colours ? ColourOutput::kColour : ColourOutput::kMonochrome,
              GlyphTable(profile_.charset, profile_.line_drawing)) {
  if (!WaitUntilForeground()) {
    // Stopped by a signal before the program had the terminal: the signal takes its default
    // action as the channel closes, and nothing of the terminal was changed.
    signals_.ResendWhenClosed(*stops().Release());
    throw std::runtime_error("stopped before it had the terminal");
  }
  EnterProgramMode();
}

TerminalHost::~TerminalHost() {
  LeaveProgramMode(false);
  // A stop that was read but came too late to end the run is sent again; it is delivered,
  // with its default action, once the terminal is restored and the channel is closed.
  if (std::optional<int> stop = stops().Release()) signals_.ResendWhenClosed(*stop);
}

bool TerminalHost::FlushOwed() {
  if (owed_.empty()) return true;
  std::size_t taken = writer_.WriteSome(owed_);
  bytes_sent_ += taken;
  owed_.erase(0, taken);
  if (taken > 0) stalled_ = false;
  return owed_.empty();
}

void TerminalHost::SendAfterOwed(std::string_view bytes) {
  owed_ += bytes;
  FlushOwed();
}

bool TerminalHost::Update(const Machine& machine) {
  output_ready_ = false;
  if (!in_program_mode_) return true;  // the terminal is the shell's meanwhile
  if (!FlushOwed()) {
    // A repaint asked for meanwhile waits too, so that what is owed never grows.
    behind_ = true;
    return false;
  }
  if (repaint_) {
    PrepareRepaint();
    if (!FlushOwed()) {
      behind_ = true;
      return false;
    }
  }
  std::string frame = screen_.Frame(machine);
  std::size_t taken = writer_.WriteSome(frame);
  bytes_sent_ += taken;
  if (taken > 0) stalled_ = false;
  if (taken < frame.size()) {
    // What the terminal did not take stays damaged in the renderer and goes in a later frame.
    owed_ = screen_.Unsent(frame, taken);
    behind_ = true;
    return false;
  }
  behind_ = false;
  return true;
}

bool TerminalHost::WaitForTerminal(Clock::time_point deadline, bool watch_signals) {
  pollfd watched[2] = {{writer_.fd(), POLLOUT, 0}, {signals_.fd(), POLLIN, 0}};
  int ready = ::poll(watched, watch_signals ? 2 : 1, MillisecondsUntil(deadline));
  if (ready <= 0) return false;
  if (watch_signals && watched[1].revents != 0) TakeSignals();
  return watched[0].revents != 0;
}

void TerminalHost::DrainOwed() {
  Clock::time_point deadline = Clock::now() + kPatience;
  while (!FlushOwed() && Clock::now() < deadline) {
    std::size_t before = owed_.size();
    WaitForTerminal(deadline, false);
    if (FlushOwed()) return;
    if (owed_.size() != before) deadline = Clock::now() + kPatience;
  }
  if (!owed_.empty()) stalled_ = true;
}

void TerminalHost::PrepareRepaint() {
  repaint_ = false;
  TerminalSize size =
      QueryTerminalSize(output_fd_).value_or(TerminalSize{Machine::kRows, Machine::kColumns});
  terminal_rows_ = size.rows;
  screen_.SetVisibleArea(size.rows, size.columns);
  owed_ += kResetPen;
  owed_ += "\x1b[H\x1b[2J";
}

bool TerminalHost::WaitUntilForeground() {
  while (!InForeground(input_fd_)) {
    // As the shell's job control expects of a program that needs its terminal: stopped until
    // it is continued in the foreground.
    signals_.StopProcess(SIGTTOU);
    if (!InForeground(input_fd_)) {
      // Not stopped (a process group without a shell to continue it): look again shortly.
      pollfd watched{signals_.fd(), POLLIN, 0};
      ::poll(&watched, 1, 100);
    }
    while (auto signal_number = signals_.Next()) {
      if (IsStopSignal(*signal_number)) stops().Keep(signal_number);
      if (*signal_number == SIGWINCH) repaint_ = true;
    }
    if (stops().kept()) return false;
  }
  return true;
}

void TerminalHost::EnterProgramMode() {
  if (!WaitUntilForeground()) return;  // the pending stop ends the run
  raw_.Enter();
  owed_ += profile_.keypad_on;
  if (profile_.charset == Charset::kAscii) owed_ += profile_.line_drawing.prepare;
  owed_ += kHideCursor;
  in_program_mode_ = true;
  repaint_ = true;
  FlushOwed();
}

void TerminalHost::LeaveProgramMode(bool cursor_to_bottom) {
  if (in_program_mode_) {
    in_program_mode_ = false;
    owed_ += kResetPen;
    if (profile_.charset == Charset::kAscii) owed_ += profile_.line_drawing.leave;
    owed_ += profile_.keypad_off;
    if (cursor_to_bottom) owed_ += "\x1b[" + std::to_string(terminal_rows_) + "H";
    owed_ += kShowCursor;
    DrainOwed();
  }
  raw_.Leave();
}

void TerminalHost::Suspend(int signal_number) {
  LeaveProgramMode(true);
  signals_.StopProcess(signal_number);
  EnterProgramMode();
}

void TerminalHost::TakeSignals() {
  while (auto signal_number = signals_.Next()) {
    if (IsStopSignal(*signal_number)) {
      stops().Keep(signal_number);
    } else if (IsSuspendSignal(*signal_number)) {
      Suspend(*signal_number);
    } else if (*signal_number == SIGCONT) {
      // Continued after a stop the program could not see coming (SIGSTOP): the shell may have
      // put its own modes back meanwhile.
      EnterProgramMode();
    } else {
      repaint_ = true;
    }
  }
}

void TerminalHost::DropStops() {
  InteractiveHost::DropStops();
  signals_.DiscardWhenClosed();
}

InteractiveHost::Clock::time_point TerminalHost::CheapNow() {
  return CoarseNow();
}

void TerminalHost::TakeInput() {
  char buffer[256];
  std::size_t room = std::min(sizeof buffer, keys_.room());
  if (room == 0) return;  // the decoder's keys are taken first
  ssize_t got = ::read(input_fd_, buffer, room);
  if (got > 0) {
    keys_.Push(std::string_view(buffer, static_cast<std::size_t>(got)));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN && InForeground(input_fd_))) {
    input_gone_ = true;
  }
}

void TerminalHost::ReadAvailableInput() {
  if (input_gone_) return;
  pollfd watched{input_fd_, POLLIN, 0};
  if (::poll(&watched, 1, 0) <= 0) return;
  if ((watched.revents & POLLIN) == 0) {
    input_gone_ = true;
    return;
  }
  TakeInput();
}

bool TerminalHost::TakeKeys(Machine& machine) {
  ReadAvailableInput();
  return TakeDecodedKeys(machine);
}

bool TerminalHost::TakeDecodedKeys(Machine& machine) {
  bool typed = false;
  bool force_partial = false;
  TermKeyKey key{};
  for (;;) {
    TermKeyResult result = keys_.Next(key, force_partial);
    if (result == TERMKEY_RES_AGAIN) {
      if (!partial_since_) partial_since_ = Clock::now();
      auto held = std::chrono::milliseconds(keys_.wait_milliseconds());
      if (Clock::now() - *partial_since_ < held) return typed;
      force_partial = true;
      continue;
    }
    partial_since_.reset();
    if (result != TERMKEY_RES_KEY) return typed;
    for (KeyStroke stroke : PcKeysFor(key)) {
      if (stroke == pc_key::kCtrlL) {
        // The terminal's key for clearing what another program wrote over the screen.
        repaint_ = true;
        continue;
      }
      if (Deliver(machine, stroke)) typed = true;
    }
  }
}

void TerminalHost::WaitForEvents(std::optional<Clock::time_point> deadline) {
  int wait_ms = deadline ? MillisecondsUntil(*deadline) : -1;
  if (partial_since_) {
    auto held = *partial_since_ + std::chrono::milliseconds(keys_.wait_milliseconds());
    int hold_ms = MillisecondsUntil(held);
    wait_ms = wait_ms < 0 ? hold_ms : std::min(wait_ms, hold_ms);
  }
  // While the terminal is behind, the wait also catches it up as it takes more.
  bool catching_up = behind_ && in_program_mode_;
  pollfd watched[3] = {{signals_.fd(), POLLIN, 0},
                       {input_fd_, static_cast<short>(input_gone_ ? 0 : POLLIN), 0},
                       {writer_.fd(), static_cast<short>(catching_up ? POLLOUT : 0), 0}};
  int ready = ::poll(watched, 3, wait_ms);
  if (ready < 0 && errno != EINTR) throw PlatformFailure(kDeviceIoError);
  if (ready <= 0) return;
  if (watched[0].revents != 0) TakeSignals();
  if (!input_gone_ && watched[1].revents != 0) {
    if ((watched[1].revents & POLLIN) != 0) {
      TakeInput();
    } else {
      input_gone_ = true;
    }
  }
  if ((watched[2].revents & POLLOUT) != 0) output_ready_ = true;
}

void TerminalHost::Draw(const Machine& machine, bool now) {
  if (Update(machine) || !now || stopping() || stalled_) return;
  Clock::time_point deadline = Clock::now() + kPatience;
  while (!stops().kept() && Clock::now() < deadline) {
    std::size_t sent_before = bytes_sent_;
    if (WaitForTerminal(deadline, true) && Update(machine)) return;
    if (bytes_sent_ != sent_before) deadline = Clock::now() + kPatience;
  }
  // Taken for stalled until it takes something again: the waits for it are over until then.
  if (!stops().kept()) stalled_ = true;
}

void TerminalHost::StartTone(int, int) {
  if (in_program_mode_) SendAfterOwed("\a");
}

void TerminalHost::WaitForStops(Clock::time_point deadline) {
  pollfd watched{signals_.fd(), POLLIN, 0};
  if (::poll(&watched, 1, MillisecondsUntil(deadline)) > 0) TakeSignals();
}

double TerminalHost::SecondsSinceMidnight() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace veltra::platform
