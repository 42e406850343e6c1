// The test build of the program (veltra-held), held still as a loop comes to a chosen record
// (testhook/record_hold.hpp): the variables that arm it, for its environment. On POSIX it stops
// itself (the process runner and the pseudo-terminal driver wait for that and continue it);
// on Windows it makes the file VELTRA_HOLD_FILE names and goes on once the file is deleted or
// a stop request has come.
#pragma once

#include <cstdint>
#include <string>

#include "testhook/record_hold.hpp"

namespace veltra::testkit {

inline std::string HoldAtVariable(HoldPhase phase, std::int64_t record) {
  return std::string("VELTRA_HOLD_AT=") + (phase == HoldPhase::kPass ? "pass:" : "undo:") +
         std::to_string(record);
}

inline std::string HoldFileVariable(const std::string& path) {
  return "VELTRA_HOLD_FILE=" + path;
}

}  // namespace veltra::testkit
