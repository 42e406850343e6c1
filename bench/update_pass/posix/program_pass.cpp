#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "measured_loops.hpp"
#include "platform/posix/dos_posix.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "platform/posix/terminal_host.hpp"
#include "timed_pass.hpp"

namespace veltra::bench {

namespace {

// A pseudo-terminal of 80x25 whose output a child process reads and throws away as fast as
// it comes. A process rather than a thread: the program runs single-threaded, and the C
// library makes every read and write dearer once a process has a second thread.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    master_ = platform::OwnedDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminal_ = platform::OwnedDescriptor(::open(::ptsname(master_.get()), O_RDWR | O_NOCTTY));
    if (!terminal_) throw std::runtime_error("cannot open the pseudo-terminal");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_.get(), TIOCSWINSZ, &size);
    drainer_ = ::fork();
    if (drainer_ < 0) throw std::runtime_error("fork");
    if (drainer_ == 0) {
      terminal_.Close();
      char buffer[65536];
      // Ends when the last descriptor of the terminal side closes.
      while (::read(master_.get(), buffer, sizeof buffer) > 0) {
      }
      ::_exit(0);
    }
  }
  ~DrainedTerminal() {
    terminal_.Close();
    ::waitpid(drainer_, nullptr, 0);
  }
  DrainedTerminal(const DrainedTerminal&) = delete;
  DrainedTerminal& operator=(const DrainedTerminal&) = delete;

  int terminal() const { return terminal_.get(); }
  // Types a key, as the operator would on the keyboard.
  void Type(char key) const {
    if (::write(master_.get(), &key, 1) != 1) throw std::runtime_error("cannot type");
  }

 private:
  platform::OwnedDescriptor master_;
  platform::OwnedDescriptor terminal_;
  pid_t drainer_ = -1;
};

}  // namespace

LoopResult RunProgramPass(const std::filesystem::path& folder, bool journal) {
  DrainedTerminal pty;
  platform::TerminalHost host(pty.terminal(), pty.terminal());
  platform::Machine machine(host);
  CommitClockDos<platform::DosPosix> dos(folder);
  Program program(machine, dos);
  ReadyForPass(program, folder, journal);
  host.Present(machine, true);
  // A key typed during the pass waits in the buffer and ends the closing pause at once.
  pty.Type('x');

  // Everything the terminal gets from here on: the pass's first frame (its labels) to its
  // last (the completion line).
  std::size_t bytes_before = host.bytes_sent();
  LoopResult result = TimePass(program, dos.committed_at);
  result.terminal_bytes = host.bytes_sent() - bytes_before;
  return result;
}

}  // namespace veltra::bench
