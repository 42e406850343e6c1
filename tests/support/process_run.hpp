// Runs a program to its end without a terminal: standard input from /dev/null, standard output
// and error caught, in a working folder and environment of the test's choice. One that has not
// ended after a minute (waiting for a terminal, say) is killed.
#pragma once

#include <string>
#include <vector>

namespace veltra::testing {

struct ProcessRun {
  int exit_code = -1;  // -1 when the program could not start or did not exit by itself
  std::string out;
  std::string err;
};

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::vector<std::string>& environment);

// The environment of this process, for a program that is to run in it.
std::vector<std::string> ThisEnvironment();

}  // namespace veltra::testing
