/*
 * Copies the process environment into separate strings, and compares variable names exactly, so
 * PATH and Path differ.
 */
#include "platform/environment.hpp"

extern char** environ;

namespace veltra::platform {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  // environ itself can be null, as after glibc's clearenv; the result is then empty.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return environment;
}

bool SameVariableName(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace veltra::platform
