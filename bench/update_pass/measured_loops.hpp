// The two loops the benchmark compares, each run in a process of its own so that its peak
// memory can be read alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace veltra::bench {

struct LoopResult {
  double seconds = 0;  // from the first record read to the user file committed
  std::int64_t records_updated = 0;
  std::size_t terminal_bytes = 0;  // sent to the terminal meanwhile (the pass only)
};

// The program's update pass over the board in `folder`, on the terminal host writing to a
// pseudo-terminal, with the run state of PrepareRun.
LoopResult RunProgramPass(const std::filesystem::path& folder);

// The same reads (pread of each record) and one-byte writes (pwrite of the protocol byte of
// each record the pass rewrites) on `user_file`, with nothing else around them; the board in
// `folder` decides which records those are.
LoopResult RunBareLoop(const std::filesystem::path& folder, const std::filesystem::path& user_file);

}  // namespace veltra::bench
