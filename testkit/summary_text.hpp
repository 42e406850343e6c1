// The lines the program writes about a run, as one line each again: a line set in as the
// continuation of the one before ("veltra:   ") and a command or path standing alone on its
// line (no "veltra: ", after a line that has it) are joined to the line they go on from, with
// a blank; other output (a listing) is left as it is. What a test says
// about a sentence of the summary then holds whatever the length of the scratch folder's path.
#pragma once

#include <string>
#include <string_view>

namespace veltra::testkit {

inline std::string Unwrapped(std::string_view text) {
  constexpr std::string_view kContinued = "veltra:   ";
  std::string joined;
  bool after_summary_line = false;  // the line before began "veltra:"
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A row read from a terminal's screen is padded with blanks.
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    bool prefixed = line.starts_with("veltra:");
    bool goes_on = after_summary_line && (line.starts_with(kContinued) || !prefixed);
    after_summary_line = prefixed || goes_on;
    if (goes_on) {
      joined.back() = ' ';
      joined += line.starts_with(kContinued) ? line.substr(kContinued.size()) : line;
    } else {
      joined += line;
    }
    joined += '\n';
  }
  return joined;
}

}  // namespace veltra::testkit
