// The process's environment, read in one place: the host's files, the terminal's profile and
// the test hook all ask here, and a lookup in a given environment (a test's) works the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

// The process's environment, as "NAME=value" strings (UTF-8 on Windows, the bytes as they are
// on POSIX).
std::vector<std::string> ProcessEnvironment();

// The value of `name` in `environment`, names compared as the host compares them (Windows
// ignores the case of letters: LocalAppData is LOCALAPPDATA); nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            std::string_view name);

// The value of `name` in the process's environment.
std::optional<std::string> ProcessVariable(std::string_view name);

// Whether two variable names are one on this host.
bool SameVariableName(std::string_view a, std::string_view b);

}  // namespace veltra::platform
