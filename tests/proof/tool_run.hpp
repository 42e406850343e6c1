// Running one of the project's own command-line tools to its end.
#pragma once

#include <string>
#include <vector>

namespace veltra::proof {

// Runs the program with the arguments, its output thrown away; returns its exit status, or -1
// when it could not be started or did not exit normally.
int RunTool(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace veltra::proof
