// The command line. The run itself takes no arguments; --help and --version answer on standard
// output and end, before the terminal is set up or any file is looked at.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace veltra {

enum class CommandRequest { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandRequest request = CommandRequest::kRun;
  std::string complaint;  // for kUsageError: what was wrong, safe to print on a terminal
};

// The arguments after the program name.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

std::string UsageText();
std::string VersionText();

// Prints the answer to a request other than kRun (help and version on `out`, a usage error
// with the usage on `err`) and returns the exit status: 0, or 2 for a usage error, or 1 when
// `out` could not be written.
int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
