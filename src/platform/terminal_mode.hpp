// The terminal as the program finds it and leaves it: raw mode and a hidden cursor while it
// runs, the modes, cursor and colours put back on every way out; and the stop and resize
// signals, received through a descriptor instead of a handler.
#pragma once

#include <signal.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_handles.hpp"

namespace veltra::platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

inline constexpr TerminalSize kSmallestTerminal{24, 80};

std::optional<TerminalSize> QueryTerminalSize(int fd);

// Why the program cannot run on these descriptors (not terminals, or a terminal too small), as
// a message for the operator; nullopt when it can.
std::optional<std::string> TerminalUnfit(int input_fd, int output_fd);

// Writes all of `bytes`, retrying after signals; gives up silently when the terminal is gone.
void WriteToTerminal(int fd, std::string_view bytes);

// Raw mode on the input terminal and a hidden cursor on the output for as long as it lives.
class RawTerminal {
 public:
  RawTerminal(int input_fd, int output_fd);
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal();

 private:
  int input_fd_;
  int output_fd_;
  termios saved_{};
};

// SIGINT, SIGTERM, SIGHUP and SIGWINCH blocked and readable from a descriptor for as long as
// it lives; the signal mask is put back afterwards.
class SignalChannel {
 public:
  SignalChannel();
  SignalChannel(const SignalChannel&) = delete;
  SignalChannel& operator=(const SignalChannel&) = delete;
  ~SignalChannel();

  int fd() const { return fd_.get(); }
  // The next signal received, without waiting; nullopt when none is waiting.
  std::optional<int> Next();

 private:
  sigset_t saved_mask_{};
  OwnedDescriptor fd_;
};

bool IsStopSignal(int signal_number);

}  // namespace veltra::platform
