
#include <memory>

#include "instruction_count.hpp"
#include "measured_loops.hpp"
#include "platform/batch_host.hpp"
#include "platform/posix/dos_posix.hpp"
#include "platform/posix/terminal_host.hpp"
#include "testkit/posix/pseudo_terminal.hpp"
#include "timed_pass.hpp"

namespace veltra::bench {

namespace {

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
  testkit::DrainedTerminal pty(25, 80);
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
