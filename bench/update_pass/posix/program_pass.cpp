#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "instruction_count.hpp"
#include "measured_loops.hpp"
#include "platform/batch_host.hpp"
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

// The DOS layer of the timed pass: it notes the time and the instructions retired when the
// user file's commit has returned.
class CountingDos : public CommitClockDos<platform::DosPosix> {
 public:
  using CommitClockDos::CommitClockDos;
  platform::DosError Commit(std::uint16_t handle) override {
    platform::DosError error = CommitClockDos::Commit(handle);
    instructions_at_commit = counter.Read();
    return error;
  }
  InstructionCount counter;
  std::int64_t instructions_at_commit = -1;
};

LoopResult TimeCountedPass(Program& program, CountingDos& dos) {
  const std::int64_t at_start = dos.counter.Read();
  LoopResult result = TimePass(program, dos.committed_at);
  if (at_start >= 0 && dos.instructions_at_commit >= 0) {
    result.instructions = dos.instructions_at_commit - at_start;
  }
  return result;
}

LoopResult RunBatchPass(const std::filesystem::path& folder, bool journal) {
  std::unique_ptr<platform::Host> host = platform::OpenBatchHost();
  platform::Machine machine(*host);
  CountingDos dos(folder);
  Program program(machine, dos);
  ReadyForPass(program, folder, journal);
  return TimeCountedPass(program, dos);
}

}  // namespace

LoopResult RunProgramPass(const std::filesystem::path& folder, bool journal, bool batch) {
  if (batch) return RunBatchPass(folder, journal);
  DrainedTerminal pty;
  platform::TerminalHost host(pty.terminal(), pty.terminal());
  platform::Machine machine(host);
  CountingDos dos(folder);
  Program program(machine, dos);
  ReadyForPass(program, folder, journal);
  host.Present(machine, true);
  // A key typed during the pass waits in the buffer and ends the closing pause at once.
  pty.Type('x');

  // Everything the terminal gets from here on: the pass's first frame (its labels) to its
  // last (the completion line).
  std::size_t bytes_before = host.bytes_sent();
  LoopResult result = TimeCountedPass(program, dos);
  result.terminal_bytes = host.bytes_sent() - bytes_before;
  return result;
}

}  // namespace veltra::bench
