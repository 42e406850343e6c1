// How a run ends. The routines of a run return how it ended to the entry, which shuts it
// down; an error report ends it from wherever it was entered (platform::ReportShown), which
// only the entry catches.
#pragma once

namespace veltra {

// The ends of a run that come back to the entry.
enum class RunEnd {
  kDone,           // the pass, the undo or the listing ran to its end
  kNothingChosen,  // no level or no protocol tagged, or no protocol has the letter typed
  kCancelled,      // ESC at the replacement menu
  kRefused,        // the command line asked for what the board or the journals cannot give
};

// The exit status of an end that came back: 0 for a normal end, 1 for a refusal.
constexpr int ExitStatusOf(RunEnd end) {
  return end == RunEnd::kRefused ? 1 : 0;
}

}  // namespace veltra
