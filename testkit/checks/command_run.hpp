// A run without a terminal that a command line asks for (a batch run, an undo, --list,
// --journals), on the program of a board run, its standard output and error caught.
#pragma once

#include <string>

#include "app/options.hpp"
#include "testkit/board_run.hpp"

namespace veltra::testkit {

struct CommandResult {
  int status = 0;
  std::string out;
  std::string err;
};

CommandResult RunCommand(BoardRun& run, const CommandLine& command);

}  // namespace veltra::testkit
