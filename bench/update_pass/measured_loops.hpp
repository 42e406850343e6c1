// The loops the benchmark compares, each run in a process of its own so that its peak memory
// can be read alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace veltra::bench {

struct LoopResult {
  double seconds = 0;  // from the first record read to the user file committed (fsync returned)
  std::int64_t records_updated = 0;
  std::size_t terminal_bytes = 0;  // the whole pass as the terminal got it (the pass only)
  // Instructions retired in user space over the same stretch; -1 where they cannot be counted.
  std::int64_t instructions = -1;
};

// The program's update pass over the board in `folder`, on the terminal host writing to a
// pseudo-terminal (or, `batch`, on the batch host, as --levels/--protocols/--to run it), with
// the run state of PrepareRun; with `journal`, every change journalled as a normal run does.
LoopResult RunProgramPass(const std::filesystem::path& folder, bool journal, bool batch = false);

// The window of the mapped loop: as large as the program's.
inline constexpr std::size_t kMappedWindow = 4 * 1024 * 1024;

// The best loop a user could write against another node: the file mapped shared in windows,
// each record decided in place, and the protocol byte of each picked record changed by a
// compare-and-swap against the byte decided on, then fsync. No journal.
LoopResult RunMappedLoop(const std::filesystem::path& folder,
                         const std::filesystem::path& user_file);
// Where the pass keeps its journal: a file beside the board, which must not exist yet.
inline std::filesystem::path JournalFile(const std::filesystem::path& folder) {
  return folder / "pass.vjournal";
}

// The same reads (pread of each record) and one-byte writes (pwrite of the protocol byte of
// each record the pass rewrites) on `user_file`, then fsync, with nothing else around them;
// the board in `folder` decides which records those are. With `second_look`, each write comes
// after a read of the record's tail, as the pass's own look again before it writes.
LoopResult RunBareLoop(const std::filesystem::path& folder, const std::filesystem::path& user_file,
                       bool second_look = false);

// Reads `user_file` from start to end as cat does, in 128 KiB reads, doing nothing with the
// bytes: what reading the file costs at the least.
LoopResult RunSequentialRead(const std::filesystem::path& user_file);

}  // namespace veltra::bench
