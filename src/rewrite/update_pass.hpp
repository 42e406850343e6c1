// The pass over the user records: every user whose security level and current protocol are
// both tagged gets the replacement protocol, one record rewritten at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/program.hpp"
#include "runtime/program_end.hpp"

namespace veltra {

// A record the pass changes (or, in a dry run, would change).
struct ChangedRecord {
  std::int64_t record_number = 0;
  std::string_view user_name;
  std::string_view level_name;
  int old_protocol = 0;  // protocol_table entries
  int new_protocol = 0;
};

// Told of each record the pass changes (batch mode's --verbose); the texts last only the call.
using ChangeListener = std::function<void(const ChangedRecord&)>;

// Runs the pass with the progress display, reports how many records were updated and ends
// the run. Carries out program.selection.
RunEnd RunUpdatePass(Program& program, const ChangeListener& on_change = {});

}  // namespace veltra
