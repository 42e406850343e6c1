#include "platform/terminal_host.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "platform/terminal_clock.hpp"
#include "platform/failure.hpp"
#include "platform/pc_keys.hpp"
#include "platform/terminal_colours.hpp"
#include "platform/terminal_input.hpp"

namespace veltra::platform {

namespace {

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Rounded up, so that a wait never ends just short of its deadline and spins.
  return std::max<int>(0, static_cast<int>(left.count()) + 1);
}

}  // namespace

TerminalHost::TerminalHost(int input_fd, int output_fd)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      colour_(TerminalShowsColours(output_fd, std::getenv("NO_COLOR"))),
      raw_(input_fd, output_fd),
      keys_(termkey_new(input_fd, TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_UTF8)),
      screen_(colour_ ? ColourOutput::kColour : ColourOutput::kMonochrome) {
  if (!keys_) throw std::runtime_error("cannot set up the keyboard decoder");
  Resize();
}

TerminalHost::~TerminalHost() {
  // A stop that was read but came too late to end the run is sent again; it is delivered,
  // with its default action, once the terminal is restored and the signals are unblocked.
  if (pending_stop_) signals_.ResendWhenClosed(*pending_stop_);
}

void TerminalHost::Send(std::string_view bytes) {
  if (bytes.empty()) return;
  WriteToTerminal(output_fd_, bytes);
  bytes_sent_ += bytes.size();
}

void TerminalHost::Resize() {
  TerminalSize size =
      QueryTerminalSize(output_fd_).value_or(TerminalSize{Machine::kRows, Machine::kColumns});
  screen_.SetVisibleArea(size.rows, size.columns);
  Send("\x1b[0m\x1b[H\x1b[2J");
  resized_ = false;
}

void TerminalHost::TakeSignals() {
  while (auto signal_number = signals_.Next()) {
    if (IsStopSignal(*signal_number)) {
      if (!pending_stop_) pending_stop_ = *signal_number;
    } else {
      resized_ = true;
    }
  }
}

void TerminalHost::RaisePendingStop() {
  if (!pending_stop_) return;
  int signal_number = *pending_stop_;
  pending_stop_.reset();
  throw Interrupted{signal_number};
}

void TerminalHost::CheckStop() {
  // Called once per user record during the pass: the signal descriptor is read at most once
  // a millisecond, so that the check costs a clock read and not a system call per record.
  Clock::time_point now = CoarseNow();
  if (!pending_stop_ && now - last_stop_check_ < kStopCheckInterval) return;
  last_stop_check_ = now;
  TakeSignals();
  RaisePendingStop();
}

void TerminalHost::ReadAvailableInput() {
  if (input_gone_) return;
  pollfd watched{input_fd_, POLLIN, 0};
  if (::poll(&watched, 1, 0) <= 0) return;
  if ((watched.revents & POLLIN) == 0 || termkey_advisereadable(keys_.get()) == TERMKEY_RES_ERROR) {
    input_gone_ = true;
  }
}

bool TerminalHost::TakeKeys(Machine& machine, bool force_partial) {
  bool typed = false;
  TermKeyKey key{};
  for (;;) {
    TermKeyResult result =
        force_partial ? termkey_getkey_force(keys_.get(), &key) : termkey_getkey(keys_.get(), &key);
    if (result == TERMKEY_RES_AGAIN) {
      if (!partial_since_) partial_since_ = Clock::now();
      auto held = std::chrono::milliseconds(termkey_get_waittime(keys_.get()));
      if (Clock::now() - *partial_since_ < held) return typed;
      force_partial = true;
      continue;
    }
    partial_since_.reset();
    if (result == TERMKEY_RES_EOF) input_gone_ = true;
    if (result != TERMKEY_RES_KEY) return typed;
    for (KeyStroke stroke : PcKeysFor(key)) {
      if (stroke == pc_key::kCtrlC) {
        // While stops are held (the user file is being written) the key is dropped.
        if (machine.break_policy() == BreakPolicy::kEndRun) throw Interrupted{SIGINT};
        continue;
      }
      machine.PushKey(stroke);
      typed = true;
    }
  }
}

void TerminalHost::PumpInput(Machine& machine, double timeout_seconds) {
  TakeSignals();
  if (machine.break_policy() == BreakPolicy::kEndRun) RaisePendingStop();
  if (resized_) Present(machine, true);
  ReadAvailableInput();
  if (TakeKeys(machine, false) || timeout_seconds == 0) return;
  if (timeout_seconds < 0 && machine.PendingKeys() > 0) return;

  std::optional<Clock::time_point> deadline;
  if (timeout_seconds > 0) {
    deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(timeout_seconds));
  }
  for (;;) {
    if (input_gone_) {
      // No key can come any more: a wait for one would last for ever.
      if (!deadline) throw Interrupted{SIGHUP};
    }
    int wait_ms = deadline ? MillisecondsUntil(*deadline) : -1;
    if (partial_since_) {
      auto held = *partial_since_ + std::chrono::milliseconds(termkey_get_waittime(keys_.get()));
      int hold_ms = MillisecondsUntil(held);
      wait_ms = wait_ms < 0 ? hold_ms : std::min(wait_ms, hold_ms);
    }
    pollfd watched[2] = {{signals_.fd(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
    int ready = ::poll(watched, input_gone_ ? 1 : 2, wait_ms);
    if (ready < 0 && errno != EINTR) throw PlatformFailure{kDeviceIoError};
    if (ready > 0 && watched[0].revents != 0) {
      TakeSignals();
      if (machine.break_policy() == BreakPolicy::kEndRun) RaisePendingStop();
      if (resized_) Present(machine, true);
    }
    if (ready > 0 && !input_gone_ && watched[1].revents != 0) {
      if ((watched[1].revents & POLLIN) != 0) {
        if (termkey_advisereadable(keys_.get()) == TERMKEY_RES_ERROR) input_gone_ = true;
      } else {
        input_gone_ = true;
      }
    }
    if (TakeKeys(machine, false)) return;
    if (deadline && Clock::now() >= *deadline) return;
  }
}

void TerminalHost::Present(const Machine& machine, bool now) {
  Clock::time_point started = CoarseNow();
  if (!now && started - last_frame_ < std::chrono::duration<double>(kFrameInterval)) return;
  last_frame_ = started;
  TakeSignals();
  if (resized_) Resize();
  Send(screen_.Frame(machine));
}

void TerminalHost::Sound(int, double clock_ticks) {
  Send("\a");
  auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                         std::max(0.0, clock_ticks) / Machine::kTicksPerSecond));
  // The tone lasts its ticks; a signal meanwhile is taken and acted on at the next safe point.
  for (int wait_ms = MillisecondsUntil(deadline); Clock::now() < deadline;
       wait_ms = MillisecondsUntil(deadline)) {
    pollfd watched{signals_.fd(), POLLIN, 0};
    if (::poll(&watched, 1, wait_ms) > 0) TakeSignals();
  }
}

double TerminalHost::SecondsSinceMidnight() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace veltra::platform
