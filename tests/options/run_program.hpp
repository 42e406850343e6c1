// Runs the built program once without a terminal: standard input from /dev/null, standard
// output and error caught in files, in a working folder and environment of the test's choice.
#pragma once

#include <string>
#include <vector>

namespace veltra::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// Empty when VELTRA_BINARY is not set.
std::string BuiltProgram();

ProgramRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory,
                           const std::vector<std::string>& environment);

}  // namespace veltra::testing
