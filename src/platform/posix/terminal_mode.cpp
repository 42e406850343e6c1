/*
 * Decides whether a pair of descriptors can carry the interactive run, and moves the input
 * terminal between its found modes and raw mode. RawTerminal copies the modes once, at
 * construction, and both Enter and Leave work from that copy, so they can alternate around a
 * suspension. The constructor and Enter throw on failure; Leave, which the destructor also runs,
 * reports nothing.
 */
#include "platform/posix/terminal_mode.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "platform/posix/terminal_profile.hpp"

namespace veltra::platform {

std::optional<TerminalSize> QueryTerminalSize(int fd) {
  winsize size{};
  // A terminal whose size was never set can answer successfully with zeros, so a zero counts as
  // unknown.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

std::optional<std::string> TerminalUnfit(int input_fd, int output_fd) {
  if (!::isatty(input_fd) || !::isatty(output_fd)) {
    return "veltra: standard input and output are not both a terminal, and the interactive run "
           "works on the screen and keyboard of one";
  }
  std::string needed =
      std::to_string(kSmallestTerminal.columns) + "x" + std::to_string(kSmallestTerminal.rows);
  auto size = QueryTerminalSize(output_fd);
  if (!size)
    return "veltra: cannot tell the size of this terminal; the interactive run needs at least " +
           needed;
  // Either dimension alone disqualifies: 79x50 fails on its columns, 80x24 just passes.
  if (size->columns < kSmallestTerminal.columns || size->rows < kSmallestTerminal.rows) {
    return "veltra: this terminal is " + std::to_string(size->columns) + "x" +
           std::to_string(size->rows) + "; the interactive run needs at least " + needed +
           " (columns x rows)";
  }
  auto profile = ProfileTerminal(TerminalEnvironment::OfProcess(), output_fd);
  if (auto* problem = std::get_if<std::string>(&profile)) return "veltra: " + *problem;
  return std::nullopt;
}

bool InForeground(int fd) {
  pid_t foreground = ::tcgetpgrp(fd);
  // A failed query gives -1 and counts as foreground, so a caller does not wait for a change that
  // cannot come.
  return foreground < 0 || foreground == ::getpgrp();
}

RawTerminal::RawTerminal(int input_fd) : input_fd_(input_fd) {
  if (::tcgetattr(input_fd_, &saved_) != 0) {
    throw std::system_error(errno, std::generic_category(), "reading the terminal's modes");
  }
}

RawTerminal::~RawTerminal() {
  Leave();
}

void RawTerminal::Enter() {
  // Flags not cleared below, output processing among them, stay as found.
  termios raw = saved_;
  // No echo, no line editing, and Ctrl-C and Ctrl-Z arrive as keys, as on a PC keyboard.
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // With ICANON off, a read returns once one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(input_fd_, TCSANOW, &raw) != 0) {
    throw std::system_error(errno, std::generic_category(), "setting the terminal to raw mode");
  }
  // Set only after success, so a failed Enter leaves nothing for Leave to undo.
  raw_ = true;
}

void RawTerminal::Leave() {
  // A repeated call must not overwrite modes another program has set since.
  if (!raw_) return;
  ::tcsetattr(input_fd_, TCSANOW, &saved_);
  raw_ = false;
}

}  // namespace veltra::platform
