/*
 * Opens both sides of a pseudo-terminal and, for DrainedTerminal, forks a child that empties the
 * master side. The parent and child each hold copies of both descriptors after the fork, so the
 * order in which the copies are closed decides when the child ends.
 */
#include "testkit/posix/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace veltra::testkit {

namespace {

[[noreturn]] void Fail(const char* what) {
  // Reads errno, so call it straight after the call that failed.
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PseudoTerminal OpenPseudoTerminal(int rows, int columns) {
  PseudoTerminal pty;
  pty.master = platform::OwnedDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.master || ::grantpt(pty.master.get()) != 0 || ::unlockpt(pty.master.get()) != 0) {
    Fail("posix_openpt");
  }
  const char* name = ::ptsname(pty.master.get());
  if (name == nullptr) Fail("ptsname");
  pty.terminal_path = name;
  pty.terminal = platform::OwnedDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.terminal) Fail("opening the pty");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(pty.master.get(), TIOCSWINSZ, &size) != 0) Fail("setting the pty's size");
  return pty;
}

DrainedTerminal::DrainedTerminal(int rows, int columns) : pty_(OpenPseudoTerminal(rows, columns)) {
  drainer_ = ::fork();
  if (drainer_ < 0) Fail("fork");
  if (drainer_ == 0) {
    // With its own copy still open the child would never see the terminal side close, and its read
    // loop would not end.
    pty_.terminal.Close();
    char buffer[65536];
    // Ends when the last descriptor of the terminal side closes.
    while (::read(pty_.master.get(), buffer, sizeof buffer) > 0) {
    }
    ::_exit(0);
  }
}

DrainedTerminal::~DrainedTerminal() {
  // Closed before the wait: the child's read ends only once this side is shut, so the other order
  // would hang.
  pty_.terminal.Close();
  ::waitpid(drainer_, nullptr, 0);
}

void DrainedTerminal::Type(char key) const {
  if (::write(pty_.master.get(), &key, 1) != 1) Fail("typing into the pty");
}

}  // namespace veltra::testkit
