// A run without a terminal that a command line asks for (a batch run, an undo, --list,
// --journals), on the program of a board run, its standard output and error caught.
#pragma once

#include <string>
#include <utility>

#include "app/options.hpp"
#include "testkit/board_run.hpp"

namespace veltra::testkit {

struct CommandResult {
  int status = 0;
  std::string out;
  std::string err;
  std::string written_out;  // standard output as written, its lines fitted
};

CommandResult RunCommand(BoardRun& run, const CommandLine& command);

// `--levels LEVELS --protocols PROTOCOLS --to REPLACEMENT`, each word given once.
inline CommandLine BatchCommand(std::string levels, std::string protocols,
                                std::string replacement) {
  CommandLine command;
  command.request = CommandRequest::kBatch;
  command.levels = {std::move(levels)};
  command.protocols = {std::move(protocols)};
  command.replacement = std::move(replacement);
  return command;
}

}  // namespace veltra::testkit
