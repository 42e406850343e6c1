/*
 * Looks a variable up by scanning "NAME=value" strings in order, so the first match wins.
 */
#include "platform/environment.hpp"

namespace veltra::platform {

std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            std::string_view name) {
  for (const std::string& entry : environment) {
    // The size test keeps the index in range; "PATH=" passes for "PATH" (5 > 4) and gives an empty
    // string.
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        SameVariableName(std::string_view(entry).substr(0, name.size()), name)) {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ProcessVariable(std::string_view name) {
  return EnvironmentValue(ProcessEnvironment(), name);
}

}  // namespace veltra::platform
