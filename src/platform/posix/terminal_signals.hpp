// The signals the terminal host acts on, received through a descriptor that the host waits on
// beside the terminal's input instead of in a handler. Two forms, one chosen by the build: the
// Linux one reads blocked signals from a signalfd; the portable one has a handler write each
// signal's number into a pipe.
#pragma once

#include <memory>
#include <optional>
#include <span>

namespace veltra::platform {

class SignalChannel {
 public:
  // From here on the signals of ChannelSignals() reach the channel instead of their default
  // actions; the earlier state of each is put back when the channel goes.
  SignalChannel();
  SignalChannel(const SignalChannel&) = delete;
  SignalChannel& operator=(const SignalChannel&) = delete;
  ~SignalChannel();

  // Readable when a signal is waiting.
  int fd() const;
  // The next signal received, without waiting; nullopt when none is waiting.
  std::optional<int> Next();
  // Stops the process as `signal_number`'s default action does (SIGTSTP, SIGTTIN, ...), and
  // returns once it is continued, with the channel as before.
  void StopProcess(int signal_number);
  // Has `signal_number` sent again once the channel is gone, so that it takes its default
  // action after the terminal is restored.
  void ResendWhenClosed(int signal_number) { resend_ = signal_number; }
  // Has the stop signals that came and were not read dropped when the channel goes, instead
  // of taking their default actions: the run has ended as it says, and its exit status stands.
  void DiscardWhenClosed() {
    discard_ = true;
    resend_.reset();
  }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::optional<int> resend_;
  bool discard_ = false;
};

// Every signal the channel takes: the stop signals, job control and the resize.
std::span<const int> ChannelSignals();

// Signals whose default action ends the process: the host ends the run instead, with the
// terminal restored, at once or at the next point where every file is consistent.
bool IsStopSignal(int signal_number);
// Signals that ask the process to stop for the shell (SIGTSTP, SIGTTIN, SIGTTOU).
bool IsSuspendSignal(int signal_number);

}  // namespace veltra::platform
