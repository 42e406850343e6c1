// The terminal as the program finds it and leaves it: its size, and raw mode while the
// program runs, the modes put back on every way out.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace veltra::platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

inline constexpr TerminalSize kSmallestTerminal{24, 80};

std::optional<TerminalSize> QueryTerminalSize(int fd);

// Why the program cannot run on these descriptors (not terminals, a terminal too small, a TERM
// that cannot place the cursor, an unknown VELTRA_CHARSET), as a message for the operator;
// nullopt when it can.
std::optional<std::string> TerminalUnfit(int input_fd, int output_fd);

// Whether the terminal's foreground is this process's group, so that it may change the
// terminal's modes and read from it; true for a descriptor that is not the process's
// controlling terminal.
bool InForeground(int fd);

// The terminal's modes as found, and raw mode while the program has the terminal.
class RawTerminal {
 public:
  // Reads the modes; changes nothing yet.
  explicit RawTerminal(int input_fd);
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  // Leaves raw mode, if it is in it.
  ~RawTerminal();

  void Enter();
  // Puts the modes back as found. It does not wait for the output to drain, which on a
  // stalled terminal would be for ever.
  void Leave();

 private:
  int input_fd_;
  termios saved_{};
  bool raw_ = false;
};

}  // namespace veltra::platform
