// The built program, run as the operator runs it: in a pseudo-terminal of 80x25, the lists
// tagged and the replacement chosen with keys, timed from the replacement key to the
// completion line on the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace veltra::bench {

struct EndToEndResult {
  double seconds = 0;  // from the replacement key sent to the completion line received
  std::int64_t records_updated = 0;
  std::size_t terminal_bytes = 0;  // received from the replacement key to the program's end
};

// Runs the program in `folder` on the bench board with the selection of PrepareRun.
EndToEndResult RunEndToEnd(const std::filesystem::path& folder, bool journal);

}  // namespace veltra::bench
