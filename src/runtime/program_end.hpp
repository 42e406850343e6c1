// How ShutDown leaves the run: the entry catches this value and returns its exit status.
#pragma once

namespace veltra {

struct ProgramEnd {
  int exit_status;  // 0 for a normal end, 1 after an error report
};

}  // namespace veltra
