// The program's update pass as both systems' benchmarks time it: the same run state, the same
// clock from the start of the pass to the return of the user file's commit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "measured_loops.hpp"
#include "platform/dos.hpp"
#include "runtime/program.hpp"

namespace veltra::bench {

using PassClock = std::chrono::steady_clock;

// The system's real DOS layer, noting when the commit of the user file has returned: the end
// of the pass's work on the file, as the bare loop's clock stops after its flush to the disk.
template <typename SystemDos>
class CommitClockDos : public SystemDos {
 public:
  explicit CommitClockDos(const std::filesystem::path& folder) : SystemDos({}, folder.string()) {}

  platform::DosError Commit(std::uint16_t handle) override {
    platform::DosError error = SystemDos::Commit(handle);
    committed_at = PassClock::now();
    return error;
  }

  PassClock::time_point committed_at{};
};

// The run state of PrepareRun on the board in `folder`, the journal kept (or not) as a run
// from the command line keeps it but in a file of the benchmark's own, and the screen as the
// pass finds it.
void ReadyForPass(Program& program, const std::filesystem::path& folder, bool journal);

// Runs the pass on a program made ready by ReadyForPass: the seconds from its start to
// `committed_at` (as the DOS layer sets it) and the count of its completion line.
LoopResult TimePass(Program& program, const PassClock::time_point& committed_at);

}  // namespace veltra::bench
