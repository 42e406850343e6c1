// Pseudo-terminals for whatever plays the terminal to the program: the pty driver of the
// end-to-end tests, and the benchmarks that run the terminal host on one. Opened in one place.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/posix/owned_descriptor.hpp"

namespace veltra::testkit {

struct PseudoTerminal {
  platform::OwnedDescriptor master;    // the terminal's side: what the program writes, it reads
  platform::OwnedDescriptor terminal;  // the program's side
  std::string terminal_path;           // for a child that makes it its controlling terminal
};

// A pseudo-terminal of `rows` x `columns`; throws std::system_error naming the call that
// failed.
PseudoTerminal OpenPseudoTerminal(int rows, int columns);

// A pseudo-terminal whose output a child process reads and throws away as fast as it comes,
// for a host that writes to it in this process. A process rather than a thread: the program
// runs single-threaded, the C library makes every read and write dearer once a process has a
// second thread, and the drain's own time is not the host's.
class DrainedTerminal {
 public:
  explicit DrainedTerminal(int rows = 25, int columns = 80);
  ~DrainedTerminal();
  DrainedTerminal(const DrainedTerminal&) = delete;
  DrainedTerminal& operator=(const DrainedTerminal&) = delete;

  int terminal() const { return pty_.terminal.get(); }
  // Types a key, as the operator would on the keyboard.
  void Type(char key) const;

 private:
  PseudoTerminal pty_;
  pid_t drainer_ = -1;
};

}  // namespace veltra::testkit
