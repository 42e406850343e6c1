// The terminal as the program finds it and leaves it: its size, and raw mode while the
// program runs, the modes put back on every way out.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace veltra::platform
